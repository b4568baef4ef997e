// Crash and X-error diagnostics.  The handlers report to standard error and
// the error log; code that wants its place in the crash report records it
// with ASSERT_MARK first (the report otherwise names no place).
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

extern const char* volatile cAssert_filename;
extern const char* volatile cAssert_funcname;
extern volatile int bAssert_fileline;
extern const char* volatile cAssert_filedate;
extern const char* volatile cAssert_filetime;
extern volatile uint8_t ucAssertTid;
extern volatile uint8_t ucAssertPos0;
extern volatile uint8_t ucAssertPos1;

// Record where the calling code is.  Relaxed stores: the handler reports
// whichever thread wrote last.
#define ASSERT_MARK(tid, pos0, pos1)                                      \
  do {                                                                    \
    __atomic_store_n(&cAssert_filename, static_cast<const char*>(__FILE__), __ATOMIC_RELAXED);      \
    __atomic_store_n(&cAssert_funcname, static_cast<const char*>(__func__), __ATOMIC_RELAXED);      \
    __atomic_store_n(&bAssert_fileline, __LINE__, __ATOMIC_RELAXED);      \
    __atomic_store_n(&cAssert_filedate, static_cast<const char*>(__DATE__), __ATOMIC_RELAXED);      \
    __atomic_store_n(&cAssert_filetime, static_cast<const char*>(__TIME__), __ATOMIC_RELAXED);      \
    __atomic_store_n(&ucAssertTid, uint8_t(tid), __ATOMIC_RELAXED);       \
    __atomic_store_n(&ucAssertPos0, uint8_t(pos0), __ATOMIC_RELAXED);     \
    __atomic_store_n(&ucAssertPos1, uint8_t(pos1), __ATOMIC_RELAXED);     \
  } while (0)

// Installs the SIGSEGV handler.  The handler uses only async-signal-safe
// calls (write, open, pwrite), then restores the default action and returns so
// the fault repeats and ends the process in the ordinary way.
void Assert_Handler_Vect();
// Installs the X error handler (called by Xlib in ordinary thread context).
void XError_Handler_Vect();
int XError_Handler(Display* dpy, XErrorEvent* ev);
