/*
 * Storage for the send and receive ring pointers, null until allocated.
 */
#include "ctrlmain/CtrlMain_Globals.h"

zb410q_RingBuff* pstSendRing = nullptr;
zb410q_RingBuff* pstRecvRing = nullptr;
