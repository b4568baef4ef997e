// The serial link's thread entry, as the controller starts it.
#include "ctrlmain/CtrlMain_Globals.h"
#include "ctrlmain/sio/Sio.h"

void* Sio_Main(void* arg) { return Sio_Main_Impl(arg); }
