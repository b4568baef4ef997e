// OpeningRogo: the first program of a unit's start.  It resets the process
// directory, covers the screen with the opening picture, reports idle to the
// controller (0x01 to 0x11) and stays until the controller's terminate request
// (0x20 from 0x11), which it answers (0x21).  60 s without that request end it
// with -1; so does a controller that does not register within 5 s.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ClientEvent.h"
#include "logo/LogoCommon.h"

namespace {

enum : uint8_t { POS_IDLE = 4, POS_ANS = 6 };
enum : uint8_t { ID_NOCTRL = 0x4D, ID_UNEXPECTED = 0x48 };

constexpr int OPENING_SLOTS = 8;
constexpr int OPENING_SHOWN = 6;

// The opening picture table: eight 800x480 image slots, of which only slot 6
// (uniformly black, 2 colours, 1 character per pixel) is shown and therefore
// the only one filled.  Its XPM text is built once at start.
struct opening_xpm {
  std::vector<std::string> text;
  std::vector<char*> lines;
};

void opening_slot6(opening_xpm* x) {
  x->text.push_back("800 480 2 1");
  x->text.push_back("  c None");
  x->text.push_back(". c #000000");
  for (int y = 0; y < 480; ++y) x->text.push_back(std::string(800, '.'));
  for (auto& s : x->text) x->lines.push_back(s.data());
}

[[noreturn]] void end(logo_prog* p) {
  Logo_Free_Picture(p);
  Logo_Detach(p);
  exit(p->exit_code);
}

}  // namespace

int main() {
  logo_prog p;
  p.name = "OpeningRogo";
  p.title = "Opening";
  p.tid = TID_OPENING;
  p.slot = WIN_SLOT_OPENING;
  p.unexpected_ident = ID_UNEXPECTED;

  if (Logo_Init(&p) != 0) {
    fputs(Error_Log_StartupText(p.name, &p.log).c_str(), stdout);
    return -1;
  }
  // A fresh start: no task of a previous run is registered any more.
  WinTbl_Reset(p.dir);

  opening_xpm slot6;
  opening_slot6(&slot6);
  char** table[OPENING_SLOTS] = {nullptr};
  table[OPENING_SHOWN] = slot6.lines.data();
  if (Logo_Window(&p, table[OPENING_SHOWN]) != 0) {
    fputs(Error_Log_StartupText(p.name, &p.log).c_str(), stdout);
    Logo_Free_Picture(&p);
    Logo_Detach(&p);
    return -1;
  }

  // OpeningRogo_Idol_Ind_Send: wait up to 5 s for the controller's window.
  Window ctrl = 0;
  for (int i = 0; i < 10 && !(ctrl = Logo_Ctrl_Window(&p)); ++i) Task_Sleep_Ms(500);
  if (!ctrl) {
    char msg[4];
    snprintf(msg, sizeof msg, "%02x", TID_CTRL);
    Logo_Log(&p, POS_IDLE, 0, ID_NOCTRL, msg);
    end(&p);
  }
  Logo_Send(&p, ctrl, EV_IDOL_IND, TID_CTRL);
  Logo_Timer_Set(&p, LOGO_SAFETY_S);

  // OpeningRogo_MainLoop
  Logo_Run(&p, Opening_Table, Opening_EvMap, 2);

  // OpeningRogo_Term_Ans_Send
  if (p.term_req) {
    Window c = Logo_Ctrl_Window(&p);
    if (!c) Logo_Log(&p, POS_ANS, 0, ID_NOCTRL, nullptr);
    else Logo_Send(&p, c, EV_TERM_ANS, TID_CTRL);
  }
  end(&p);
}
