// The controller starts the display manager by this name.
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/display/IndRuntime.h"

void* IndMain(void* arg) { return IndMain_Impl(arg); }
