// Screen capture to the memory card: the whole screen (root window with
// every window on it, screen width by screen height) as an XPM file in the
// card's KMimage folder, through the card volume layer.  The file is written
// under a temporary name, synced and renamed; two captures in one second get
// distinct names.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <string>

class CardVolume;

// 0 and the file's path on success; 1 with a reason in *err otherwise (no
// file is left behind).
int Status_Capture(Display* dpy, CardVolume& card, int64_t now, std::string* path, std::string* err);
