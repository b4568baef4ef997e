/*
 * Takes a screen capture to the memory card: grabs the root window's image, converts each pixel to
 * 24-bit RGB, encodes it as XPM, opens a card session and writes the file into the KMimage folder
 * under a UTC time-stamped name. The file is written under a temporary name, synced and renamed,
 * so a failed write leaves nothing under the final name. Every failure sets *err and leaves the
 * return value at 1.
 */
#include "ctrlmain/status/StatusCapture.h"

#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "ctrlmain/status/core/StatusLogic.h"
#include "ctrlmain/status/core/XpmWrite.h"
#include "platform/CardVolume.h"

namespace {

// Loops until all n bytes are written, because write may take fewer; an interrupted call is
// retried, and any other zero or negative return fails.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Writes data to dir/name through dir/.name.tmp, fsync and rename.
bool write_atomic(const std::string& dir, const std::string& name, const char* data, size_t n, std::string* err) {
  const std::string tmp = dir + "/." + name + ".tmp", dst = dir + "/" + name;
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *err = "open " + tmp + ": " + strerror(errno);
    return false;
  }
  // The content is synced before the rename, so it is on storage before the file takes its final
  // name.
  bool ok = write_all(fd, data, n) && fsync(fd) == 0;
  if (!ok) *err = std::string("write: ") + strerror(errno);
  if (close(fd) != 0 && ok) {
    ok = false;
    *err = std::string("close: ") + strerror(errno);
  }
  if (ok && rename(tmp.c_str(), dst.c_str()) != 0) {
    ok = false;
    *err = std::string("rename: ") + strerror(errno);
  }
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  // The directory is synced after the rename so the new entry is stored too; a failure here is
  // ignored because the file is already in place.
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

}  // namespace

int Status_Capture(Display* dpy, CardVolume& card, int64_t now, std::string* path, std::string* err) {
  const int scr = DefaultScreen(dpy);
  const unsigned w = unsigned(DisplayWidth(dpy, scr)), h = unsigned(DisplayHeight(dpy, scr));
  // The screen as it is now, every window included, exactly its height.
  XImage* img = XGetImage(dpy, RootWindow(dpy, scr), 0, 0, w, h, AllPlanes, ZPixmap);
  if (!img) {
    *err = "screen image";
    return 1;
  }
  // Pixels to RGB through the visual's channel masks.
  std::vector<uint32_t> rgb(size_t(w) * h);
  const unsigned long masks[3] = {img->red_mask, img->green_mask, img->blue_mask};
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(img, int(x), int(y));
      uint32_t v = 0;
      // Each mask is shifted down to its lowest set bit and scaled to 0..255; e.g. a red mask
      // 0xF800 gives shift 11 and max 31, so a red field of 31 becomes 255. A zero mask gives 0
      // for that channel.
      for (unsigned long m : masks) {
        unsigned long c = m ? (p & m) : 0;
        int shift = 0;
        if (m) while (!((m >> shift) & 1)) ++shift;
        c >>= shift;
        const unsigned long max = m ? m >> shift : 1;
        v = (v << 8) | uint32_t(max ? c * 255 / max : 0);
      }
      rgb[size_t(y) * w + x] = v;
    }
  XDestroyImage(img);
  const std::string buf = Xpm_Encode(int(w), int(h), rgb.data(), "screen");
  int rc = 1;
  CardSession session(card);
  if (session.result() != CardVolume::OK) {
    *err = session.result() == CardVolume::NO_CARD ? "no card" : "card: " + card.error();
  } else {
    const std::string dir = session.root() + "/KMimage";
    // An existing folder is accepted; any other mkdir error ends the capture.
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      *err = "mkdir " + dir + ": " + strerror(errno);
    } else {
      ZoneTime t;
      // Offset 0 without DST, so the file name carries the UTC time of the capture.
      Zone_Time(now, 0, false, &t);
      char name[48];
      const auto exists = [&](const char* n) {
        struct stat st;
        return stat((dir + "/" + n).c_str(), &st) == 0;
      };
      if (!Capture_Name(t, exists, name, sizeof name)) {
        *err = "no free name";
      } else if (write_atomic(dir, name, buf.data(), buf.size(), err)) {
        *path = dir + "/" + name;
        rc = 0;
      }
    }
  }
  return rc;
}
