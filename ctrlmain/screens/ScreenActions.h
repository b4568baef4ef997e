// The named actions of the screen matrices.  An action is an identifier; what
// it does to the screen mode is decided here by its kind, what it draws or
// does beyond that belongs to the screen that owns it (the display manager
// hands it over as an EFF_ACTION effect).
#pragma once
#include <cstdint>

// Kind of an action:
//   REJECT   Ind_Disp_Method_Reject: nothing but a redraw of Area A.
//   DISPKEY  the screen change (Ind_Disp_Method_Display_Key).
//   MODE     moves to another sub-screen or page: the cell's mode word is set.
//   REFRESH  the data refresh of the shown screen (event 8).
//   INPLACE  works inside the shown sub-screen; the mode word is kept.
enum ScrActKind : uint8_t { KIND_REJECT, KIND_DISPKEY, KIND_MODE, KIND_REFRESH, KIND_INPLACE };

enum ScrAction : uint16_t {
#define SCR_ACTION(name, kind) A_##name,
#include "ctrlmain/screens/ScreenActions.def"
#undef SCR_ACTION
  SCR_ACTIONS
};

const char* Scr_Action_Name(ScrAction a);   // "?" out of range
ScrActKind Scr_Action_Kind(ScrAction a);    // KIND_REJECT out of range
// Looks an action up by its name; SCR_ACTIONS when unknown.
ScrAction Scr_Action_ByName(const char* name);
