// The band scope on the display manager's thread: the scope control table
// is the scope module's state in IndTask (created at the first use); these run when a status frame or a scope frame
// was decoded, and for the screen logic's effects, before the picture is
// published to the area threads.
#pragma once
#include <cstdint>

#include "ctrlmain/screens/ScreenEffects.h"

struct IndTask;

// Status frame: the scope bytes of ucFlag, then the start-frequency watch.
void IndScope_Status(IndTask* t, const uint8_t* frame);
// A scope frame (0x03..0x0C) was stored: table updates by frame kind, then the
// trace processing of the shown scope view (Ind_SpAna_Event_Handler, event 52).
void IndScope_Frame(IndTask* t, const uint8_t* frame, int len);
// The screen logic's effects that concern the scope (key actions, entering a
// scope view, suspend).  Republishes the picture and sends the redraws the
// action asks for; false when the effect is not the scope's.
bool IndScope_Effect(IndTask* t, const Effect& e);
// IndMain ends: the scope's state goes.
void IndScope_Term(IndTask* t);
