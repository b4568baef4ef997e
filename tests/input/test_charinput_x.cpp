// The text-entry component on the test run's X server: key events sent with
// XSendEvent (time stamp 0, as synthetic events carry) are read back from the
// queue and handed to CharacterInput, which edits and draws the fields.
#include <gtest/gtest.h>
// (before the X headers, which define None and Bool)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <memory>

#include "ctrlmain/input/CharacterInput.h"

namespace {

class CharInputX : public ::testing::Test {
 protected:
  void SetUp() override {
    dpy_ = XOpenDisplay(nullptr);
    ASSERT_NE(dpy_, nullptr) << "no X display";
    const int scr = DefaultScreen(dpy_);
    win_ = XCreateSimpleWindow(dpy_, RootWindow(dpy_, scr), 0, 0, 300, 100, 0, 0, BlackPixel(dpy_, scr));
    XSelectInput(dpy_, win_, KeyPressMask | ExposureMask);
    XMapWindow(dpy_, win_);
    XSync(dpy_, False);
    back_ = XCreatePixmap(dpy_, win_, 300, 100, unsigned(DefaultDepth(dpy_, scr)));
    gc_ = XCreateGC(dpy_, win_, 0, nullptr);
    XSetForeground(dpy_, gc_, BlackPixel(dpy_, scr));
    XFillRectangle(dpy_, back_, gc_, 0, 0, 300, 100);
    font_ = XLoadQueryFont(dpy_, "fixed");
    colors_[0].ulFieldColorID = 0x203040;  // focused field background
    colors_[0].ulFontForeColorID = colors_[1].ulFontForeColorID = 0xFFFFFF;
    colors_[0].ulCursorColorID = 0xFF0000;
    form_ = std::make_unique<input_screen_info>();
    form_->ucArrowNum = 1;
    form_->arrow[0].ucFieldNum = 2;
    for (int i = 0; i < 2; ++i) {
      input_field& f = form_->arrow[0].field[i];
      f.ulFieldAttr = ATTR_UPPER | ATTR_DIGIT | Attr_SignGroup(0);
      f.ucMaxChars = 10;
      f.pos = {0, 0, 120, 24, 10 + 140 * i, 10, 4, 17};
    }
  }
  void TearDown() override {
    if (!dpy_) return;
    if (font_) XFreeFont(dpy_, font_);
    XFreeGC(dpy_, gc_);
    XFreePixmap(dpy_, back_);
    XDestroyWindow(dpy_, win_);
    XCloseDisplay(dpy_);
  }
  // Sends a key press to our window and hands the received event on.
  int Key(KeySym ks, unsigned state = 0) {
    XKeyEvent k{};
    k.type = KeyPress;
    k.display = dpy_;
    k.window = win_;
    k.root = DefaultRootWindow(dpy_);
    k.time = 0;  // synthetic events carry no usable time
    k.keycode = XKeysymToKeycode(dpy_, ks);
    k.state = state;
    k.same_screen = True;
    XSendEvent(dpy_, win_, False, KeyPressMask, reinterpret_cast<XEvent*>(&k));
    XSync(dpy_, False);
    XEvent ev;
    XWindowEvent(dpy_, win_, KeyPressMask, &ev);
    EXPECT_TRUE(ev.xkey.send_event);
    last_ = ev.xkey;
    return CharacterInput(0x40, &ev.xkey, dpy_, win_, back_, font_, gc_, form_.get(), colors_);
  }
  unsigned long Pixel(int x, int y) {
    XImage* img = XGetImage(dpy_, win_, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = img ? XGetPixel(img, 0, 0) : ~0ul;
    if (img) XDestroyImage(img);
    return p;
  }
  const char* Text(int i) { return form_->arrow[0].field[i].pcEditString; }

  Display* dpy_ = nullptr;
  Window win_ = 0;
  Pixmap back_ = 0;
  GC gc_ = nullptr;
  XFontStruct* font_ = nullptr;
  disp_color_data colors_[INPUT_COLOR_SETS]{};
  std::unique_ptr<input_screen_info> form_;
  XKeyEvent last_{};
};

}  // namespace

TEST_F(CharInputX, TypesEditsMovesFocusAndDraws) {
  KeyEvent_Disp(0x40, dpy_, win_, back_, font_, gc_, form_.get(), colors_);
  for (KeySym k : {XK_A, XK_B, XK_1, XK_1}) EXPECT_EQ(0, Key(k, k == XK_A || k == XK_B ? ShiftMask : 0));
  EXPECT_STREQ("AB11", Text(0));  // equal (zero) time stamps are not taken for repeats
  Key(XK_BackSpace);
  // Keypad digits with NumLock on type like main-row digits.
  Key(XK_KP_7, Mod2Mask);
  EXPECT_STREQ("AB17", Text(0)) << "keysym " << std::hex << Input_Key_From(&last_).keysym;
  // The logbook form refuses the comma and the double quote (CSV and Cabrillo).
  Key(XK_comma);
  Key(XK_quotedbl, ShiftMask);
  EXPECT_STREQ("AB17", Text(0));
  // Focused field: its background in the focus colour, the cursor after the text.
  XSync(dpy_, False);
  EXPECT_EQ(0x203040ul, Pixel(10 + 118, 10 + 2));
  Key(XK_Tab);
  EXPECT_EQ(1, form_->arrow[0].ucFocusFieldPos);
  Key(XK_Z, ShiftMask);
  EXPECT_STREQ("Z", Text(1));
  XSync(dpy_, False);
  // The field left behind is redrawn unfocused (background from the pixmap).
  EXPECT_EQ(BlackPixel(dpy_, DefaultScreen(dpy_)), Pixel(10 + 118, 10 + 2));
  EXPECT_EQ(0x203040ul, Pixel(150 + 118, 10 + 2));
}
