#include "common/Assertion.h"

#include <X11/Xproto.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/Log.h"

const char* volatile cAssert_filename = "";
const char* volatile cAssert_funcname = "";
volatile int bAssert_fileline = 0;
const char* volatile cAssert_filedate = "";
const char* volatile cAssert_filetime = "";
volatile uint8_t ucAssertTid = 0;
volatile uint8_t ucAssertPos0 = 0;
volatile uint8_t ucAssertPos1 = 0;

static struct sigaction stAssertSigaction;

namespace {

// Async-signal-safe output helpers.
void put(const char* s) {
  if (!s) s = "(null)";
  ssize_t r = write(STDERR_FILENO, s, strlen(s));
  (void)r;
}
void put_int(long v) {
  char buf[24];
  int i = sizeof buf;
  bool neg = v < 0;
  unsigned long u = neg ? 0UL - unsigned(v) : unsigned(v);
  buf[--i] = 0;
  do { buf[--i] = char('0' + u % 10); u /= 10; } while (u && i > 1);
  if (neg) buf[--i] = '-';
  put(buf + i);
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGFPE: return "Floating point exception";
    case SIGILL: return "Illegal instruction";
    default: return "Signal";
  }
}

void Assert_Handler(int sig) {
  // "[assert_handler(%d)]%s\n" and the breadcrumb line, by hand.
  put("[assert_handler("); put_int(sig); put(")]"); put(signal_name(sig)); put("\n");
  put("[assert_handler]File="); put(__atomic_load_n(&cAssert_filename, __ATOMIC_RELAXED));
  put(" FuncName="); put(__atomic_load_n(&cAssert_funcname, __ATOMIC_RELAXED));
  put(" About_Line="); put_int(__atomic_load_n(&bAssert_fileline, __ATOMIC_RELAXED)); put("\n");
  zb410q_log rec;
  memset(&rec, 0, sizeof rec);
  Error_Log_Set(ucAssertTid, ucAssertPos0, ucAssertPos1, 0, LOG_ID_SEGV, &rec);
  Error_Log_Write_SignalSafe(&rec);
  // Back to the default action; re-raising (blocked until the handler
  // returns) ends the process even when the signal was sent, not a fault.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void Assert_Handler_Vect() {
  char cwd[256];
  if (getcwd(cwd, sizeof cwd)) Log_SignalSafe_Prepare(cwd);
  memset(&stAssertSigaction, 0, sizeof stAssertSigaction);
  stAssertSigaction.sa_handler = Assert_Handler;
  sigemptyset(&stAssertSigaction.sa_mask);
  stAssertSigaction.sa_flags = 0;
  sigaction(SIGSEGV, &stAssertSigaction, nullptr);
}

int XError_Handler(Display* dpy, XErrorEvent* ev) {
  // Destroying a window that is already gone (its parent, or the other end
  // of a shutdown, went first) loses nothing: not worth a line in the log.
  if (ev->error_code == BadWindow && ev->request_code == X_DestroyWindow) return 0;
  char text[258] = {0};
  XGetErrorText(dpy, ev->error_code, text, 257);
  fprintf(stderr, "[XErrorhandler]XError:%s\n", text);
  fprintf(stderr, "[XErrorhandler]File=%s FuncName=%s About_Line=%d\n",
          __atomic_load_n(&cAssert_filename, __ATOMIC_RELAXED),
          __atomic_load_n(&cAssert_funcname, __ATOMIC_RELAXED),
          __atomic_load_n(&bAssert_fileline, __ATOMIC_RELAXED));
  zb410q_log rec{};
  rec.stErrDetail.xlib.error_code = ev->error_code;
  rec.stErrDetail.xlib.request_code = ev->request_code;
  rec.stErrDetail.xlib.minor_code = ev->minor_code;
  char cwd[256];
  if (getcwd(cwd, sizeof cwd))
    Error_Log_Write(cwd, ucAssertTid, ucAssertPos0, ucAssertPos1, 0, LOG_ID_XERROR, &rec);
  return 0;
}

void XError_Handler_Vect() { XSetErrorHandler(XError_Handler); }
