// xkeys: types keys into a window of the running unit by synthetic X key
// events (XSendEvent), for tests and the demo.
//
//   xkeys [--window NAME] [--delay MS] TOKEN...
//
// NAME is the window's name (default IndAreaC).  A TOKEN is a key symbol
// name in braces ({Return}, {Escape}, {Up}, {Tab}, {BackSpace}, {C-Delete}
// for Control+Delete) or plain text typed character by character.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace {

Window find(Display* dpy, Window w, const char* name) {
  char* n = nullptr;
  if (XFetchName(dpy, w, &n) && n) {
    const bool hit = strcmp(n, name) == 0;
    XFree(n);
    if (hit) return w;
  }
  Window root, parent, *kids = nullptr;
  unsigned nk = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &kids, &nk)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < nk && !found; ++i) found = find(dpy, kids[i], name);
  if (kids) XFree(kids);
  return found;
}

void send(Display* dpy, Window w, KeySym sym, unsigned state) {
  XKeyEvent e{};
  e.type = KeyPress;
  e.display = dpy;
  e.window = w;
  e.root = DefaultRootWindow(dpy);
  e.subwindow = None;
  e.time = CurrentTime;
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(dpy, sym);
  e.state = state;
  // Upper-case letters and shifted signs need Shift on the key.
  KeySym lower = 0, upper = 0;
  XConvertCase(sym, &lower, &upper);
  if (sym != lower) e.state |= ShiftMask;
  if (!e.keycode) {
    fprintf(stderr, "xkeys: no key for %s\n", XKeysymToString(sym));
    return;
  }
  XSendEvent(dpy, w, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
  e.type = KeyRelease;
  XSendEvent(dpy, w, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
  XFlush(dpy);
}

void pause_ms(long ms) {
  struct timespec ts{ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&ts, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = "IndAreaC";
  long delay = 30;
  int i = 1;
  for (; i < argc; ++i) {
    if (!strcmp(argv[i], "--window") && i + 1 < argc) name = argv[++i];
    else if (!strcmp(argv[i], "--delay") && i + 1 < argc) delay = atol(argv[++i]);
    else break;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    fprintf(stderr, "xkeys: no display\n");
    return 2;
  }
  Window w = find(dpy, DefaultRootWindow(dpy), name);
  if (!w) {
    fprintf(stderr, "xkeys: no window %s\n", name);
    XCloseDisplay(dpy);
    return 1;
  }
  for (; i < argc; ++i) {
    std::string t = argv[i];
    if (t.size() > 2 && t.front() == '{' && t.back() == '}') {
      std::string k = t.substr(1, t.size() - 2);
      unsigned state = 0;
      if (k.rfind("C-", 0) == 0) {
        state = ControlMask;
        k = k.substr(2);
      }
      KeySym sym = XStringToKeysym(k.c_str());
      if (sym == NoSymbol) {
        fprintf(stderr, "xkeys: unknown key %s\n", k.c_str());
        continue;
      }
      send(dpy, w, sym, state);
      pause_ms(delay);
      continue;
    }
    for (char c : t) {
      char s[2] = {c, 0};
      KeySym sym = c == ' ' ? XK_space : c == '/' ? XK_slash : c == '.' ? XK_period : XStringToKeysym(s);
      if (sym != NoSymbol) send(dpy, w, sym, 0);
      pause_ms(delay);
    }
  }
  XCloseDisplay(dpy);
  return 0;
}
