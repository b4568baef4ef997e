// CtrlMain: the main program of the unit.  Its main thread is the controller,
// which brings the display manager, the serial link and GPS up in order and
// takes them down again when the ending logo asks.
#include "ctrlmain/controller/CtrlMain_Run.h"

int main() { return CtrlMain_Program(); }
