// The text-entry component on X: takes one key event for a form, edits or
// moves the focus (core/CharInput.h) and redraws the fields that changed from
// the screen's background pixmap into its window.
#pragma once
#include <X11/Xlib.h>

#include "ctrlmain/input/core/CharInput.h"

// Colour set of a field kind (pixel values).
struct disp_color_data {
  unsigned long ulFontForeColorID = 0, ulFontBackColorID = 0, ulFieldColorID = 0;
  unsigned long ulInnerTopBoderColorID = 0, ulInnerBottomBoderColorID = 0, ulInnerLeftBoderColorID = 0,
                ulInnerRightBoderColorID = 0;
  unsigned long ulOuterTopBoderColorID = 0, ulOuterBottomBoderColorID = 0, ulOuterLeftBoderColorID = 0,
                ulOuterRightBoderColorID = 0;
  unsigned long ulCursorColorID = 0;
};
// Index 0 focused field, 1 plain, 2 selection, 3 group button, 4 pressed button.
constexpr int INPUT_COLOR_SETS = 5;

// Form codes whose fields end up in the log files (CSV, Cabrillo): their
// typed fields refuse ',' and '"' whatever their attribute words say.
bool Input_Form_IsLogField(uint8_t form_code);

// Key event in, fields redrawn.  back is the screen's background pixmap (the
// fields' source rectangles), colors the five colour sets.  Returns what
// KeyEventAnl returned.
int CharacterInput(uint8_t form_code, XKeyEvent* ev, Display* dpy, Window win, Pixmap back, XFontStruct* font,
                   GC gc, input_screen_info* form, const disp_color_data colors[INPUT_COLOR_SETS]);

// Draws every field of the form (first display).
void KeyEvent_Disp(uint8_t form_code, Display* dpy, Window win, Pixmap back, XFontStruct* font, GC gc,
                   input_screen_info* form, const disp_color_data colors[INPUT_COLOR_SETS]);

// Gives win the keyboard focus unless it has it already; only a viewable
// window can take it.
void Input_TakeFocus(Display* dpy, Window win);

// The key of an X key event for the core (keypad digits as digits).
InputKey Input_Key_From(XKeyEvent* ev);
