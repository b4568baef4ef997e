// The controller program: start-up, main loop and shutdown.  Returns the
// exit code (0, or -1 after any logged failure).
#pragma once

int CtrlMain_Program();
