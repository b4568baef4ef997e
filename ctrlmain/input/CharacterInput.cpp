/*
 * Turns one X key press into an InputKey, passes it to KeyEventAnl and redraws from the result.
 * Every field is redrawn when the core set ucPaintFlag; otherwise only the focused field, its two
 * neighbours in the row and the field that held the focus before the key are redrawn. Each field
 * is drawn by copying its rectangle from the background pixmap, filling it in a colour set chosen
 * from its attributes and focus, then drawing its text, a button border and the cursor. One GC
 * serves all the drawing, so its foreground, font and line width are set before each use.
 */
#include "ctrlmain/input/CharacterInput.h"

#include <X11/Xutil.h>

#include <cstring>

namespace {

// Returns the colour set index: 4 for a pressed group button, 3 for an unpressed one and 2 for any
// other selection field, all regardless of focus; typed fields get 0 when focused and 1 otherwise.
int color_set(const input_field& f, bool focused) {
  const uint32_t a = f.ulFieldAttr;
  if ((a & (ATTR_SELECT | ATTR_GROUPBTN)) == (ATTR_SELECT | ATTR_GROUPBTN)) return (a & ATTR_PRESSED) ? 4 : 3;
  if (a & ATTR_SELECT) return 2;
  return focused ? 0 : 1;
}

void line(Display* dpy, Window w, GC gc, unsigned long pix, int x1, int y1, int x2, int y2) {
  XSetForeground(dpy, gc, pix);
  XDrawLine(dpy, w, gc, x1, y1, x2, y2);
}

// The 3-D border of a group button.
void KeyEvent_DispBottun(Display* dpy, Window w, GC gc, const field_pos_data& p, const disp_color_data& c) {
  // Outer lines run on the field's edge and inner ones one pixel in; r and b are the last pixel
  // column and row, so a field 40 pixels wide at x 10 gives r 49.
  const int x = p.iWindow_dest_x, y = p.iWindow_dest_y;
  const int r = x + int(p.uiBackPixmap_width) - 1, b = y + int(p.uiBackPixmap_height) - 1;
  line(dpy, w, gc, c.ulOuterTopBoderColorID, x, y, r, y);
  line(dpy, w, gc, c.ulOuterLeftBoderColorID, x, y, x, b);
  line(dpy, w, gc, c.ulOuterBottomBoderColorID, x, b, r, b);
  line(dpy, w, gc, c.ulOuterRightBoderColorID, r, y, r, b);
  line(dpy, w, gc, c.ulInnerTopBoderColorID, x + 1, y + 1, r - 1, y + 1);
  line(dpy, w, gc, c.ulInnerLeftBoderColorID, x + 1, y + 1, x + 1, b - 1);
  line(dpy, w, gc, c.ulInnerBottomBoderColorID, x + 1, b - 1, r - 1, b - 1);
  line(dpy, w, gc, c.ulInnerRightBoderColorID, r - 1, y + 1, r - 1, b - 1);
}

void draw_field(Display* dpy, Window win, Pixmap back, XFontStruct* font, GC gc, const input_field& f, bool focused,
                int cursor, const disp_color_data* colors) {
  const field_pos_data& p = f.pos;
  if (p.uiBackPixmap_width == 0 || p.uiBackPixmap_height == 0) return;
  const disp_color_data& c = colors[color_set(f, focused)];
  // Copying the field's own rectangle back from the background wipes the old text and cursor; with
  // no pixmap the old pixels stay unless the fill below covers them.
  if (back)
    XCopyArea(dpy, back, win, gc, p.iBackPixmap_src_x, p.iBackPixmap_src_y, p.uiBackPixmap_width,
              p.uiBackPixmap_height, p.iWindow_dest_x, p.iWindow_dest_y);
  if (focused || (f.ulFieldAttr & ATTR_SELECT)) {
    XSetForeground(dpy, gc, c.ulFieldColorID);
    XFillRectangle(dpy, win, gc, p.iWindow_dest_x, p.iWindow_dest_y, p.uiBackPixmap_width, p.uiBackPixmap_height);
  }
  if (font) XSetFont(dpy, gc, font->fid);
  const int len = int(strnlen(f.pcEditString, INPUT_TEXT_MAX - 1));
  const int tx = p.iWindow_dest_x + p.iDrawX_FontBacePoss, ty = p.iWindow_dest_y + p.iDrawY_FontBacePoss;
  XSetForeground(dpy, gc, c.ulFontForeColorID);
  XDrawString(dpy, win, gc, tx, ty, f.pcEditString, len);
  if ((f.ulFieldAttr & (ATTR_SELECT | ATTR_GROUPBTN)) == (ATTR_SELECT | ATTR_GROUPBTN))
    KeyEvent_DispBottun(dpy, win, gc, p, c);
  // Only a focused typed field gets a cursor; its x is the pixel width of the first cursor
  // characters, or 8 pixels each without a font, so cursor 3 gives tx + 24, and the line width
  // goes back to 1 for the shared GC.
  if (focused && !(f.ulFieldAttr & ATTR_SELECT) && cursor >= 0) {
    const int cx = tx + (font ? XTextWidth(font, f.pcEditString, cursor < len ? cursor : len) : cursor * 8);
    XSetLineAttributes(dpy, gc, 2, LineSolid, CapButt, JoinMiter);
    line(dpy, win, gc, c.ulCursorColorID, cx, p.iWindow_dest_y + 2, cx, p.iWindow_dest_y + int(p.uiBackPixmap_height) - 3);
    XSetLineAttributes(dpy, gc, 1, LineSolid, CapButt, JoinMiter);
  }
}

void draw_row_field(uint8_t, Display* dpy, Window win, Pixmap back, XFontStruct* font, GC gc,
                    input_screen_info* form, int r, int i, const disp_color_data* colors) {
  if (r < 0 || r >= INPUT_ROWS_MAX || i < 0 || i >= INPUT_FIELDS_MAX) return;
  const bool focused = r == form->ucArrowPos && i == form->arrow[r].ucFocusFieldPos;
  draw_field(dpy, win, back, font, gc, form->arrow[r].field[i], focused, form->setup.ucCursorPos, colors);
}

}  // namespace

bool Input_Form_IsLogField(uint8_t code) {
  return (code >= 0x40 && code <= 0x4E) || code == 0xA1;
}

InputKey Input_Key_From(XKeyEvent* ev) {
  InputKey k;
  char buf[8] = {};
  KeySym sym = 0;
  // Only a lookup that yields exactly one byte gives a character; otherwise ch is 0, and the
  // keysym is kept either way for the core's switch.
  const int n = XLookupString(ev, buf, sizeof buf, &sym, nullptr);
  k.keysym = uint32_t(sym);
  k.ch = n == 1 ? buf[0] : 0;
  k.time = ev->time;
  k.keycode = ev->keycode;
  k.synthetic = ev->send_event != 0;
  return k;
}

void KeyEvent_Disp(uint8_t code, Display* dpy, Window win, Pixmap back, XFontStruct* font, GC gc,
                   input_screen_info* form, const disp_color_data colors[INPUT_COLOR_SETS]) {
  // Counts are clamped to the array sizes; after the full redraw both paint flags are cleared so
  // the next key starts clean.
  const int rows = form->ucArrowNum <= INPUT_ROWS_MAX ? form->ucArrowNum : INPUT_ROWS_MAX;
  for (int r = 0; r < rows; ++r) {
    const int n = form->arrow[r].ucFieldNum <= INPUT_FIELDS_MAX ? form->arrow[r].ucFieldNum : INPUT_FIELDS_MAX;
    for (int i = 0; i < n; ++i) draw_row_field(code, dpy, win, back, font, gc, form, r, i, colors);
  }
  form->setup.ucPaintFlag = 0;
  form->setup.ucArrowFlag = 0;
}

void Input_TakeFocus(Display* dpy, Window win) {
  Window focus = 0;
  int revert = 0;
  // Nothing is sent when win already has the focus; otherwise the focus moves only to a viewable
  // window, since X refuses it for an unmapped one.
  XGetInputFocus(dpy, &focus, &revert);
  if (focus == win) return;
  XWindowAttributes wa;
  if (XGetWindowAttributes(dpy, win, &wa) && wa.map_state == IsViewable)
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
}

int CharacterInput(uint8_t code, XKeyEvent* ev, Display* dpy, Window win, Pixmap back, XFontStruct* font, GC gc,
                   input_screen_info* form, const disp_color_data colors[INPUT_COLOR_SETS]) {
  if (!ev || ev->type != KeyPress) return 0;
  Input_TakeFocus(dpy, win);  // the keys go to the form's window
  // The bit is added before KeyEventAnl runs, so InputLexicalAnalysis already rejects ',' and '"'
  // for this key.
  if (Input_Form_IsLogField(code)) {
    for (auto& row : form->arrow)
      for (auto& f : row.field)
        if (!(f.ulFieldAttr & ATTR_SELECT)) f.ulFieldAttr |= ATTR_LOGSAFE;
  }
  // The old focus is read before KeyEventAnl can move it so it can be redrawn unfocused; the
  // modulo keeps the row index inside the array.
  const int prev_row = form->ucArrowPos, prev_field = form->arrow[prev_row % INPUT_ROWS_MAX].ucFocusFieldPos;
  const int rc = KeyEventAnl(form, Input_Key_From(ev));
  // A nonzero result is a filtered repeat: nothing changed, so nothing is drawn.
  if (rc) return rc;
  if (form->setup.ucPaintFlag) {
    KeyEvent_Disp(code, dpy, win, back, font, gc, form, colors);
    return rc;
  }
  // The focused row's field, the one before and the one after (wrapping),
  // and the field that had the focus before.
  const int r = form->ucArrowPos % INPUT_ROWS_MAX;
  const int n = form->arrow[r].ucFieldNum;
  const int fi = form->arrow[r].ucFocusFieldPos;
  if (n > 0) {
    // With 5 fields and the focus at 0 this redraws fields 4 and 1, then the old focus, and the
    // new focus last so it is drawn over the others.
    draw_row_field(code, dpy, win, back, font, gc, form, r, (fi + n - 1) % n, colors);
    draw_row_field(code, dpy, win, back, font, gc, form, r, (fi + 1) % n, colors);
  }
  draw_row_field(code, dpy, win, back, font, gc, form, prev_row % INPUT_ROWS_MAX, prev_field, colors);
  draw_row_field(code, dpy, win, back, font, gc, form, r, fi, colors);
  form->setup.ucArrowFlag = 0;
  return rc;
}
