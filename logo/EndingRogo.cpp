// EndingRogo: shuts a unit down.  It covers the screen with the ending
// picture, asks the controller to terminate (0x20 to 0x11), waits for its
// answer (0x21) for at most 60 s, keeps the picture two more seconds and
// removes the shared process directory as the system's very last act.
// A controller slot whose process has ended counts as no controller: the
// directory is removed at once; so it is when the controller dies while
// the logo waits for its answer.
#include <unistd.h>

#include <cstdio>

#include "common/ClientEvent.h"
#include "logo/EndingLogo_xpm.h"
#include "logo/LogoCommon.h"

namespace {

enum : uint8_t { POS_REQ = 4, POS_END = 6 };
enum : uint8_t { ID_NOCTRL = 0x4D, ID_UNEXPECTED = 0x4F, ID_SHM = 0x13 };

constexpr long ENDING_HOLD_MS = 2000;  // the picture stays up after the answer

// Removes the window, closes the display, detaches and removes the process
// directory.
int EndingRogo_End(logo_prog* p) {
  Logo_Free_Picture(p);
  if (p->M_Disp) {
    XUnmapWindow(p->M_Disp, p->win);
    XDestroyWindow(p->M_Disp, p->win);
    XCloseDisplay(p->M_Disp);
    p->M_Disp = nullptr;
  }
  int rc = 0;
  shmtbl shm = p->shm;  // the segment id survives the detach
  bool attached = p->dir != nullptr;
  if (Logo_Detach(p) != 0) rc = 1;
  if (attached && SharedMemIo(SHM_OP_REMOVE, &shm) != 0) {
    Logo_Log(p, POS_END, 1, ID_SHM, nullptr, shm.erno);
    rc = 1;
  }
  return rc;
}

}  // namespace

int main() {
  logo_prog p;
  p.name = "EndingRogo";
  p.title = "Ending";
  p.tid = TID_ENDING;
  p.slot = WIN_SLOT_ENDING;

  if (Logo_Init(&p) != 0 || Logo_Window(&p, const_cast<char**>(endingrogo_xpm)) != 0) {
    if (!p.win) fputs(Error_Log_StartupText(p.name, &p.log).c_str(), stdout);
    EndingRogo_End(&p);
    return -1;
  }

  // EndingRogo_Term_Req_Send: no controller (never registered, or its
  // process has ended), nothing to wait for.
  Window ctrl = Logo_Ctrl_Window(&p);
  if (!ctrl || Task_Peer_State(p.dir, WIN_SLOT_CTRL) != PEER_ALIVE) {
    char msg[4];
    snprintf(msg, sizeof msg, "%02x", TID_CTRL);
    Logo_Log(&p, POS_REQ, 0, ID_NOCTRL, msg);
    EndingRogo_End(&p);
    return -1;
  }
  p.unexpected_ident = ID_UNEXPECTED;
  Logo_Send(&p, ctrl, EV_TERM_REQ, TID_CTRL);
  Logo_Timer_Set(&p, LOGO_SAFETY_S);

  // EndingRogo_MainLoop
  Logo_Run(&p, Ending_Table, Ending_EvMap, 2);

  if (!p.ctrl_gone) Task_Sleep_Ms(ENDING_HOLD_MS);
  if (EndingRogo_End(&p) != 0) p.exit_code = -1;
  return p.exit_code;
}
