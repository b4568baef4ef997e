// The matrices of the two logo programs: one waiting state each.
//
// OpeningRogo waits for the controller's terminate request (answered by the
// program after the loop); EndingRogo waits for the controller's answer to
// its own terminate request.  Either gives up on its 60-second safety timeout
// or as soon as the controller's process is gone.
#include <cstdio>

#include "logo/LogoCommon.h"

namespace {

enum : uint8_t { POS_LOOP = 5 };
enum : uint8_t { ID_TIMEOUT = 0x4C, ID_NOCTRL = 0x4D };
enum : uint8_t { SUB_TIMEOUT = 0, SUB_CTRL_GONE = 2 };

enum : uint8_t { LA_REJECT, LA_TERM_REQ, LA_TERM_ANS, LA_TIMEOUT, LA_TIMEOUT_CANCEL, LA_CTRL_GONE, LOGO_ACTS };

int Logo_Reject(logo_prog*) { return 0; }

// OpeningRogo: the controller's terminate request (Opening_Term_Req_Flag).
int OpeningRogo_Term_Req(logo_prog* p) {
  p->term_req = true;
  return Logo_Timer_Cancel(p);
}

// EndingRogo: the controller's answer.
int EndingRogo_Term_Ans(logo_prog* p) {
  p->answered = true;
  return Logo_Timer_Cancel(p);
}

int Logo_Timeout(logo_prog* p) {
  Logo_Log(p, POS_LOOP, SUB_TIMEOUT, ID_TIMEOUT, nullptr);
  return 1;
}

int Logo_Timeout_Cancel(logo_prog* p) {
  Logo_Timer_Cancel(p);
  return Logo_Timeout(p);
}

int Logo_Ctrl_Gone(logo_prog* p) {
  p->ctrl_gone = true;
  Logo_Timer_Cancel(p);
  char msg[4];
  snprintf(msg, sizeof msg, "%02x", TID_CTRL);
  Logo_Log(p, POS_LOOP, SUB_CTRL_GONE, ID_NOCTRL, msg);
  return 1;
}

constexpr uint64_t TO = uint64_t(1) << LEV_TIMEOUT;
constexpr st_action<logo_prog> kActions[LOGO_ACTS] = {
    {"Logo_Reject", Logo_Reject, 0},
    {"OpeningRogo_Term_Req", OpeningRogo_Term_Req, 0},
    {"EndingRogo_Term_Ans", EndingRogo_Term_Ans, 0},
    {"Logo_Timeout", Logo_Timeout, 0},
    {"Logo_Timeout_Cancel", Logo_Timeout_Cancel, 0},
    {"Logo_Ctrl_Gone", Logo_Ctrl_Gone, 0},
};
constexpr st_guard<logo_prog> kGuards[] = {{"none", nullptr}};
constexpr int16_t kFinals[] = {LST_ENDED};

//                              0 controller's message         1 own timeout                 2 controller gone
constexpr st_cell kOpening[LOGO_STATES][LOGO_EVENTS] = {
    /* 0 waiting */ {{LA_TERM_REQ, LST_ENDED}, {LA_TIMEOUT, LST_ENDED}, {LA_CTRL_GONE, LST_ENDED}},
};
constexpr st_cell kEnding[LOGO_STATES][LOGO_EVENTS] = {
    /* 0 waiting */ {{LA_TERM_ANS, LST_ENDED}, {LA_TIMEOUT_CANCEL, LST_ENDED}, {LA_CTRL_GONE, LST_ENDED}},
};

}  // namespace

// The safety timer is armed before the loop starts (initial_arms).
const st_table<logo_prog> Opening_Table("Opening_Matrix", kOpening, kActions, kGuards, kFinals, TO, LST_WAITING,
                                        TO);
const st_table<logo_prog> Ending_Table("Ending_Matrix", kEnding, kActions, kGuards, kFinals, TO, LST_WAITING, TO);
static const st_registrar reg_opening(Opening_Table);
static const st_registrar reg_ending(Ending_Table);

const task_evmap Opening_EvMap[2] = {{TID_CTRL, EV_TERM_REQ, LEV_CTRL_MSG}, {TID_OPENING, EV_TIMEOUT, LEV_TIMEOUT}};
const task_evmap Ending_EvMap[2] = {{TID_CTRL, EV_TERM_ANS, LEV_CTRL_MSG}, {TID_ENDING, EV_TIMEOUT, LEV_TIMEOUT}};
