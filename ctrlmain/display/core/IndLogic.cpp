#include "ctrlmain/display/core/IndLogic.h"

#include <array>
#include <cstring>

#include "common/Event.h"
#include "ctrlmain/screens/ScreenMatrix.h"

namespace {

// Short names in the table below: actions (IndAction) and next states.
// RJ REJECT, AW A_WAKEUP, BW B_WAKEUP, CW C_WAKEUP, XW BC_WAKEUP, DW D_WAKEUP, MT M_TERMREQ, AT
//   A_TERMREQ, BT B_TERMREQ, CT C_TERMREQ, XT BC_TERMREQ, DT D_TERMREQ, ET MABCD_TERMREQ, SQ
//   STATREQ, SA STATANS, CI CTRL_IDLE, CA CTRL_TERMANS, CE CTRL_ERRIND, AN ANALIZE
// Next: state number, KP keep, EN ended (99).  The error state's stop
// (ET) goes to 8 and waits there for the last thread it started, whose
// answer every later stop state takes; with no thread started it ends (guard).
constexpr uint8_t RJ = IND_ACT_REJECT;
constexpr uint8_t AW = IND_ACT_A_WAKEUP;
constexpr uint8_t BW = IND_ACT_B_WAKEUP;
constexpr uint8_t CW = IND_ACT_C_WAKEUP;
constexpr uint8_t XW = IND_ACT_BC_WAKEUP;
constexpr uint8_t DW = IND_ACT_D_WAKEUP;
constexpr uint8_t MT = IND_ACT_M_TERMREQ;
constexpr uint8_t AT = IND_ACT_A_TERMREQ;
constexpr uint8_t BT = IND_ACT_B_TERMREQ;
constexpr uint8_t CT = IND_ACT_C_TERMREQ;
constexpr uint8_t XT = IND_ACT_BC_TERMREQ;
constexpr uint8_t DT = IND_ACT_D_TERMREQ;
constexpr uint8_t ET = IND_ACT_MABCD_TERMREQ;
constexpr uint8_t SQ = IND_ACT_STATREQ;
constexpr uint8_t SA = IND_ACT_STATANS;
constexpr uint8_t CI = IND_ACT_CTRL_IDLE;
constexpr uint8_t CA = IND_ACT_CTRL_TERMANS;
constexpr uint8_t CE = IND_ACT_CTRL_ERRIND;
constexpr uint8_t AN = IND_ACT_ANALIZE;
constexpr int16_t KP = ST_KEEP, EN = IND_ST_ENDED;
constexpr uint8_t G_NONE = IND_GUARD_NONE_STARTED;

}  // namespace

// clang-format off
const st_cell Ind_Matrix[IND_STATES][IND_EVENTS] = {
// Events: 0 STAT_REQ, 1 TERM_REQ, 2 FULL_IDLE, 3 FULL_ERR, 4 FULL_TERM, 5 FULL_DISPOFF, 6 A_IDLE,
//   7 A_ERR, 8 A_TERM, 9 B_IDLE, 10 B_ERR, 11 B_TERM, 12 C_IDLE, 13 C_ERR, 14 C_TERM, 15 BC_IDLE, 16
//   BC_ERR, 17 BC_TERM, 18 D_IDLE, 19 D_ERR, 20 D_TERM, 21 RADIO
    /*  0 FULL_STARTING */ {
        /*0*/ {RJ, KP}, /*1*/ {MT, 13}, /*2*/ {AW,  1}, /*3*/ {CE,  7}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {RJ, KP}, /*8*/ {RJ, KP}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}, /*11*/ {RJ, KP},
        /*12*/ {RJ, KP}, /*13*/ {RJ, KP}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP}, /*16*/ {RJ, KP},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {RJ, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /*  1 A_STARTING    */ {
        /*0*/ {RJ, KP}, /*1*/ {AT, 12}, /*2*/ {RJ, KP}, /*3*/ {CE,  7}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {BW,  2}, /*7*/ {CE,  7}, /*8*/ {RJ, KP}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}, /*11*/ {RJ, KP},
        /*12*/ {RJ, KP}, /*13*/ {RJ, KP}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP}, /*16*/ {RJ, KP},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {RJ, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /*  2 B_STARTING    */ {
        /*0*/ {RJ, KP}, /*1*/ {BT, 11}, /*2*/ {RJ, KP}, /*3*/ {CE,  7}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE,  7}, /*8*/ {RJ, KP}, /*9*/ {CW,  3}, /*10*/ {CE,  7}, /*11*/ {RJ, KP},
        /*12*/ {RJ, KP}, /*13*/ {RJ, KP}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP}, /*16*/ {RJ, KP},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {RJ, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /*  3 C_STARTING    */ {
        /*0*/ {RJ, KP}, /*1*/ {CT, 10}, /*2*/ {RJ, KP}, /*3*/ {CE,  7}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE,  7}, /*8*/ {RJ, KP}, /*9*/ {RJ, KP}, /*10*/ {CE,  7}, /*11*/ {RJ, KP},
        /*12*/ {XW,  4}, /*13*/ {CE,  7}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP}, /*16*/ {RJ, KP},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {RJ, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /*  4 BC_STARTING   */ {
        /*0*/ {RJ, KP}, /*1*/ {XT,  9}, /*2*/ {RJ, KP}, /*3*/ {CE,  7}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE,  7}, /*8*/ {RJ, KP}, /*9*/ {RJ, KP}, /*10*/ {CE,  7}, /*11*/ {RJ, KP},
        /*12*/ {RJ, KP}, /*13*/ {CE,  7}, /*14*/ {RJ, KP}, /*15*/ {DW,  5}, /*16*/ {CE,  7},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {RJ, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /*  5 D_STARTING    */ {
        /*0*/ {RJ, KP}, /*1*/ {DT,  8}, /*2*/ {RJ, KP}, /*3*/ {CE,  7}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE,  7}, /*8*/ {RJ, KP}, /*9*/ {RJ, KP}, /*10*/ {CE,  7}, /*11*/ {RJ, KP},
        /*12*/ {RJ, KP}, /*13*/ {CE,  7}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP}, /*16*/ {CE,  7},
        /*17*/ {RJ, KP}, /*18*/ {CI,  6}, /*19*/ {CE,  7}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /*  6 RUNNING       */ {
        /*0*/ {SQ,  6}, /*1*/ {DT,  8}, /*2*/ {RJ, KP}, /*3*/ {CE,  7}, /*4*/ {RJ, KP}, /*5*/ {SA,  6},
        /*6*/ {RJ, KP}, /*7*/ {CE,  7}, /*8*/ {RJ, KP}, /*9*/ {RJ, KP}, /*10*/ {CE,  7}, /*11*/ {RJ, KP},
        /*12*/ {RJ, KP}, /*13*/ {CE,  7}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP}, /*16*/ {CE,  7},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {CE,  7}, /*20*/ {RJ, KP}, /*21*/ {AN,  6}
    },
    /*  7 ERROR         */ {
        /*0*/ {SQ,  7}, /*1*/ {ET,  8, G_NONE, EN}, /*2*/ {RJ, KP}, /*3*/ {CE,  7}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {CE,  7}, /*8*/ {RJ, KP}, /*9*/ {RJ, KP}, /*10*/ {CE,  7},
        /*11*/ {RJ, KP}, /*12*/ {RJ, KP}, /*13*/ {CE,  7}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP},
        /*16*/ {CE,  7}, /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {CE,  7}, /*20*/ {RJ, KP},
        /*21*/ {AN,  7}
    },
    /*  8 STOP_D        */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {CE, KP}, /*4*/ {CA, EN}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE, KP}, /*8*/ {MT, 13}, /*9*/ {RJ, KP}, /*10*/ {CE, KP}, /*11*/ {AT, 12},
        /*12*/ {RJ, KP}, /*13*/ {CE, KP}, /*14*/ {BT, 11}, /*15*/ {RJ, KP}, /*16*/ {CE, KP},
        /*17*/ {CT, 10}, /*18*/ {RJ, KP}, /*19*/ {CE, KP}, /*20*/ {XT,  9}, /*21*/ {RJ, KP}
    },
    /*  9 STOP_BC       */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {CE, KP}, /*4*/ {CA, EN}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE, KP}, /*8*/ {MT, 13}, /*9*/ {RJ, KP}, /*10*/ {CE, KP}, /*11*/ {AT, 12},
        /*12*/ {RJ, KP}, /*13*/ {CE, KP}, /*14*/ {BT, 11}, /*15*/ {RJ, KP}, /*16*/ {CE, KP},
        /*17*/ {CT, 10}, /*18*/ {RJ, KP}, /*19*/ {CE, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /* 10 STOP_C        */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {CE, KP}, /*4*/ {CA, EN}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE, KP}, /*8*/ {MT, 13}, /*9*/ {RJ, KP}, /*10*/ {CE, KP}, /*11*/ {AT, 12},
        /*12*/ {RJ, KP}, /*13*/ {CE, KP}, /*14*/ {BT, 11}, /*15*/ {RJ, KP}, /*16*/ {CE, KP},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {CE, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /* 11 STOP_B        */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {CE, KP}, /*4*/ {CA, EN}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE, KP}, /*8*/ {MT, 13}, /*9*/ {RJ, KP}, /*10*/ {CE, KP}, /*11*/ {AT, 12},
        /*12*/ {RJ, KP}, /*13*/ {CE, KP}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP}, /*16*/ {CE, KP},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {CE, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /* 12 STOP_A        */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {CE, KP}, /*4*/ {CA, EN}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE, KP}, /*8*/ {MT, 13}, /*9*/ {RJ, KP}, /*10*/ {CE, KP}, /*11*/ {RJ, KP},
        /*12*/ {RJ, KP}, /*13*/ {CE, KP}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP}, /*16*/ {CE, KP},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {CE, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
    /* 13 STOP_FULL     */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {CE, KP}, /*4*/ {CA, EN}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {CE, KP}, /*8*/ {RJ, KP}, /*9*/ {RJ, KP}, /*10*/ {CE, KP}, /*11*/ {RJ, KP},
        /*12*/ {RJ, KP}, /*13*/ {CE, KP}, /*14*/ {RJ, KP}, /*15*/ {RJ, KP}, /*16*/ {CE, KP},
        /*17*/ {RJ, KP}, /*18*/ {RJ, KP}, /*19*/ {CE, KP}, /*20*/ {RJ, KP}, /*21*/ {RJ, KP}
    },
};
// clang-format on

IndCell Ind_Matrix_Cell(int state, int event) {
  if (state < 0 || state >= IND_STATES || event < 0 || event >= IND_EVENTS)
    return {IND_ACT_REJECT, IND_ST_KEEP};
  const st_cell& c = Ind_Matrix[state][event];
  return {IndAction(c.act), c.next};
}

int IndMain_Ev_Set(uint8_t sid, uint8_t eid) {
  switch (sid) {
    case 0x11:
      if (eid == 0x10) return IND_EV_STAT_REQ;
      if (eid == 0x20) return IND_EV_TERM_REQ;
      return -1;
    case 0x20:
      return eid == 0x02 ? IND_EV_RADIO : -1;
    case 0x60:
      if (eid == EV_DISP_ON_ANS) return IND_EV_KNOWN_IGNORED;
      if (eid == 0x33) return IND_EV_FULL_DISPOFF;
      [[fallthrough]];
    case 0x70: case 0x80: case 0x90: case 0xA0: case 0xB0: {
      const int base = sid == 0x60 ? IND_EV_FULL_IDLE : IND_EV_A_IDLE + 3 * ((sid >> 4) - 7);
      if (eid == 0x01) return base;
      if (eid == 0xFF) return base + 1;
      if (eid == 0x21) return base + 2;
      return -1;
    }
    default: return -1;
  }
}

int16_t Ind_StopFrom(const bool started[6], int* which) {
  // D, BC, C, B, A, full screen: states 8..13.
  for (int t = 5; t >= 0; --t)
    if (started[t]) {
      *which = t;
      return int16_t(IND_ST_STOP_D + (5 - t));
    }
  *which = -1;
  return IND_ST_ENDED;
}

SyncChoice IndMain_GetSyncScreenNo(const uint8_t dinfo[3], uint8_t mode0, bool logbook_first) {
  // The low nibble of ucDinfo[0] is read as S1, as in every later status
  // frame (Ind_Disp_AreaA_Data_Anl_Routine): 1 world map, 2 band scope,
  // 3 audio scope, 4 logbook, 5 temperature/SWR, 6 rotator, 7 memory channels,
  // 8 menu, 9 CW trainer; 0 and 10..15 world map.  Reading it one lower here
  // would show another screen for one frame after synchronisation.
  const ScreenInfo* map = Screen_ForS1(1);
  const ScreenInfo* s = Screen_ForS1(dinfo[0] & 0x0F);
  if (!s) s = map;  // 0, 10..15: world map
  SyncChoice c{Mode_Make(s->screen, s->sync_sub, 0), 0, false};
  const uint8_t page = dinfo[1] >> 6;  // 00, 01 or 11, 10 -> 0, 1, 2
  const uint32_t pg = page == 0 ? 0 : page == 2 ? 2 : 1;
  switch (dinfo[0] & 0x0F) {
    case 2: {
      const uint8_t top = mode0 >> 5;
      const uint32_t rx = (mode0 >> 4) & 1;
      uint32_t sub;
      if (top == 0) sub = rx;
      else if (top == 1 || top == 2) sub = 2 + rx;
      else if (top == 4 || top == 5 || top == 6) sub = 4 + rx;
      else {
        c.mode = Mode_Make(map->screen, map->sync_sub, 0);
        break;
      }
      c.mode = Mode_Make(s->screen, sub, 0);
      // A dual view's data frames refresh it only on its data pages (0x02,
      // 0x07): start it on page 0x02, as a change into the dual view does,
      // or its traces would stay frozen until the next screen change.
      if (sub == 2 || sub == 3) c.mode |= 0x02u;
      c.state = int16_t(sub * 2);
      break;
    }
    case 3: c.af_start = true; break;
    case 4:
      // The logbook opened for the first time starts on its file page.
      if (logbook_first) {
        c.mode |= 7;
        c.state = 7;
      }
      break;
    case 7:
    case 8:  // memory channels and menu: the page the radio shows
      c.mode |= pg;
      c.state = int16_t(pg);
      break;
    default: break;  // the screen's own mode word
  }
  return c;
}

uint8_t ColorMode_AtSync(uint8_t dinfo0) {
  const uint8_t v = (dinfo0 >> 4) & 7;
  return (v >= 1 && v <= 4) ? uint8_t(v - 1) : 4;
}

bool ColorMode_Update(IndDecoded* dec, uint8_t dinfo0) {
  const uint8_t v = (dinfo0 >> 4) & 7;
  if (v < 1 || v > 5) {
    dec->ucColorPending = 0;
    return false;
  }
  const uint8_t mode = uint8_t(v - 1);
  if (mode == dec->ucColorMode) {
    dec->ucColorPending = 0;
    return false;
  }
  if (dec->ucColorPending != v) {  // first sighting: wait for the next frame
    dec->ucColorPending = v;
    return false;
  }
  dec->ucColorPending = 0;
  dec->ucColorMode = mode;
  return true;
}

uint8_t Ind_Disp_AreaA_Data_Anl_Routine(IndDecoded* dec, const uint8_t dinfo[3], uint8_t mode0,
                                        uint8_t rotator_mode, uint32_t screen_mode, bool* err) {
  *err = false;
  dec->cAfEvent = -1;
  const uint8_t s1 = dinfo[0] & 0x0F;
  if (s1 < 1 || s1 > 9) {
    *err = true;
    return 0x02;
  }
  if (s1 != dec->ucS1) {
    if (dec->ucS1Pending != s1) {  // noted; takes effect on the next frame
      dec->ucS1Pending = s1;
      return 0x02;
    }
    dec->ucS1 = s1;
  }
  dec->ucS1Pending = 0;
  const uint32_t shown = Screen_No(screen_mode);
  const uint32_t sub = Screen_Sub(screen_mode);
  const uint8_t page = dinfo[1] >> 6;
  // The screen S1 announces; shown already, the status frame is just that.
  const ScreenInfo* s = Screen_ForS1(s1);
  const bool own_shown = shown == s->screen;
  switch (s1) {
    case 1:
      if (own_shown) return 0x02;
      // Bit 7 of ucDinfo[1]: the rotator asks for the map; the mode it was
      // asked from is kept for the rotator's map use.
      {
        const ScreenRules* r = Screen_Rules(screen_mode);
        dec->ucRotatorMapUse = (dinfo[1] & 0x80) && r && r->map_user ? 1 : 0;
      }
      if (dinfo[1] & 0x80) dec->uRotatorMapMode = screen_mode;
      return s->change_cmd;
    case 2: {
      const uint8_t top = mode0 >> 5;
      uint8_t want;
      uint32_t group;  // sub-screen >> 1: 0 single, 1 dual, 2 window
      if (top == 0) { want = 0x03; group = 0; }
      else if (top == 1 || top == 2) { want = 0x05; group = 1; }
      else if (top == 4 || top == 5 || top == 6) { want = 0x06; group = 2; }
      else { *err = true; return 0x02; }
      if (own_shown && (sub >> 1) == group) {
        // Bit 7 of ucDinfo[1]: the radio shows the marker view of a single or
        // dual view (pages 0x01 / 0x03); 0x04 moves the shown view into it.
        const uint32_t marker_page = group == 0 ? 0x01 : 0x03;
        if ((dinfo[1] & 0x80) && group < 2 && (screen_mode & 0xFF) != marker_page) return 0x04;
        return 0x02;
      }
      return want;
    }
    case 3: {
      // The audio scope's settings: spectrum mode (bits 7-6), source (1-0),
      // attenuator (5-4), waveform level (3-2) of ucDinfo[1], sweep (high
      // nibble of ucDinfo[2]).  While the audio scope is shown a change of
      // one becomes the event of its key (one setting per frame).
      const uint8_t now[5] = {uint8_t(dinfo[1] >> 6), uint8_t(dinfo[1] & 3),
                              uint8_t((dinfo[1] >> 4) & 3), uint8_t((dinfo[1] >> 2) & 3),
                              uint8_t(dinfo[2] >> 4)};
      static constexpr int8_t kAfEvent[5] = {1, 2, 3, 5, 6};
      if (!own_shown || !dec->ucAfSetValid) {
        memcpy(dec->ucAfSet, now, sizeof now);
        dec->ucAfSetValid = 1;
        return own_shown ? 0x02 : s->change_cmd;
      }
      for (int i = 0; i < 5; ++i)
        if (now[i] != dec->ucAfSet[i]) {
          dec->ucAfSet[i] = now[i];
          dec->cAfEvent = kAfEvent[i];
          return s->change_cmd;
        }
      return 0x02;
    }
    case 6:  // the rotator's page follows its mode (1..3)
      if (own_shown) return 0x02;
      return rotator_mode >= 1 && rotator_mode <= 3 ? uint8_t(s->change_cmd + rotator_mode - 1) : s->change_cmd;
    case 7:
    case 8:  // memory channels and menu: the page the radio shows
      if (page == 3) { *err = true; return 0x02; }
      if (own_shown) return 0x02;
      return uint8_t(s->change_cmd + page);
    default: return own_shown ? 0x02 : s->change_cmd;  // logbook, temperature/SWR, CW trainer
  }
}


int Ind_Window_OriginY(const char* value, int screen_height, bool* bad) {
  *bad = false;
  const int automatic = screen_height == 480 ? 0 : IND_ORIGIN_Y;
  if (!value || !*value || strcmp(value, "auto") == 0) return automatic;
  int v = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9' || v > 1000) {
      *bad = true;
      return automatic;
    }
    v = v * 10 + (*p - '0');
  }
  if (v > 1000) {
    *bad = true;
    return automatic;
  }
  return v;
}

bool Is_CaptureRequest(const uint8_t* frame, int len) {
  static const uint8_t kSig[5] = {0xF2, 0x9E, 0xC2, 0x7F, 0xF0};
  if (len < 6 || frame[0] != 0x5A) return false;
  for (int i = 0; i < 5; ++i)
    if (frame[1 + i] != kSig[i]) return false;
  return true;
}
