// Shared drawing resources: the colour table from "ColorDef.txt", the three
// bitmap-font strips, the X fonts and the picture hand-over between IndMain
// and the drawing threads.
#include <X11/xpm.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/Event.h"
#include "common/Log.h"
#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/display/core/BitmapFont.h"

#include "ctrlmain/display/res/ZB410Q_FONT10.xpm"
#include "ctrlmain/display/res/ZB410Q_FONT9.xpm"
#include "ctrlmain/display/res/ZB410Q_FONT_AF.xpm"

#ifndef SIDECAR_ASSETS_DIR
// The shipped ColorDef.txt is looked for under this directory when the working directory's own
// file cannot be used.
#define SIDECAR_ASSETS_DIR "assets"
#endif

// The state shared between IndMain and the drawing threads: their windows, stop and end flags, the
// published picture, the fonts and the colour table.
IndRuntime g_ind;

uint8_t Ind_Area_Tid(int area) {
  // Task ids in area-index order, the order of IndMain's thread table; index 1 gives 0x70, and an
  // index outside 0 to AREA_COUNT-1 gives 0.
  static const uint8_t tids[AREA_COUNT] = {0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0};
  return (area >= 0 && area < AREA_COUNT) ? tids[area] : 0;
}

void IndShared_Publish(const IndPicture& p) {
  // The copy and the mode store happen under pic_mu, so a snapshot never sees half a picture.
  std::lock_guard<std::mutex> lk(g_ind.pic_mu);
  g_ind.pic = p;
  // The mode is also kept as an atomic so that readers such as the full-screen Expose handler can
  // test it without taking the lock.
  g_ind.screen_mode.store(p.bScreenMode);
}
void IndShared_Snapshot(IndPicture* out) {
  // Drawing threads copy the whole picture under the same lock and then draw from their copy.
  std::lock_guard<std::mutex> lk(g_ind.pic_mu);
  *out = g_ind.pic;
}

// ---- X fonts ----
const char* const Ind_FontName[IND_FONTS] = {
    "-adobe-new century schoolbook-bold-r-normal--25-180-100-100-p-149-iso8859-1",
    "-adobe-new century schoolbook-bold-r-normal--20-140-100-100-p-113-iso8859-1",
    "-adobe-new century schoolbook-bold-r-normal--17-120-100-100-p-99-iso8859-1",
    "-adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1",
    "-adobe-helvetica-bold-r-normal--14-140-75-75-p-82-iso8859-1",
    "-adobe-helvetica-bold-r-normal--17-120-100-100-p-92-iso8859-1",
    "-adobe-helvetica-bold-r-normal--18-180-75-75-p-103-iso8859-1",
    "-adobe-helvetica-bold-r-normal--20-140-100-100-p-105-iso8859-1",
    "-adobe-helvetica-bold-r-normal--25-180-100-100-p-138-iso8859-1",
    "-schumacher-clean-bold-r-normal--14-140-75-75-c-0-iso646.1991-irv",
    "-adobe-helvetica-bold-r-normal--18-180-75-75-p-103-iso8859-1",
    "-adobe-helvetica-bold-r-normal--17-120-100-100-p-92-iso8859-1",
};

namespace {
bool font_exists(Display* dpy, const char* pattern) {
  int n = 0;
  // Asks the server for at most one match; a wildcard pattern counts as present when any font
  // matches it.
  char** names = XListFonts(dpy, pattern, 1, &n);
  if (names) XFreeFontNames(names);
  return n > 0;
}
// Pixel size: field 7 of the XLFD name.
int pixel_size(const char* xlfd) {
  // Counts dashes: in "-adobe-helvetica-bold-r-normal--12-..." the seventh dash comes just before
  // "12", so atoi gives 12; a name with fewer than seven dashes gives 14.
  int field = 0;
  for (const char* p = xlfd; *p; ++p)
    if (*p == '-' && ++field == 7) return atoi(p + 1);
  return 14;
}
// Process-wide, so the miss is logged once even across several loads.
std::atomic<bool> g_font_logged{false};
}  // namespace

void IndMain_Fonts_Load(Display* dpy) {
  for (int i = 0; i < IND_FONTS; ++i) {
    const char* name = Ind_FontName[i];
    std::string use = name;
    if (!font_exists(dpy, name)) {
      // A desktop without the 75/100 dpi font packages: take a bold sans
      // font of the same pixel size, else "fixed".  Logged once.
      if (!g_font_logged.exchange(true))
        Log_Sw(TID_IND, 0x50, 0x04, 0x00, LOG_ID_XLIB, "font miss");
      char pat[128];
      // For a 12-pixel name the pattern becomes
      // "-*-helvetica-bold-r-normal--12-*-*-*-*-*-iso8859-1".
      snprintf(pat, sizeof pat, "-*-helvetica-bold-r-normal--%d-*-*-*-*-*-iso8859-1", pixel_size(name));
      use = font_exists(dpy, pat) ? pat : "fixed";
    }
    // g_ind.fonts stays index-aligned with Ind_FontName whichever name was loaded.
    g_ind.fonts[i] = XLoadFont(dpy, use.c_str());
  }
}

void IndMain_Fonts_Free(Display* dpy) {
  for (Font& f : g_ind.fonts)
    if (f) { XUnloadFont(dpy, f); f = 0; }
}

// ---- colours ----
unsigned long AllocColor(Display* dpy, int red, int green, int blue) {
  XColor c{};
  c.red = uint16_t(red);
  c.green = uint16_t(green);
  c.blue = uint16_t(blue);
  c.flags = DoRed | DoGreen | DoBlue;
  // Channels are 16-bit; a failed allocation returns 0.
  if (!XAllocColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c)) return 0;
  return c.pixel;
}

unsigned long IndMyColorGet(Display* dpy, const char* name) {
  XColor exact{}, screen{};
  // The colour name is looked up in the server's colour database; the pixel of the closest colour
  // the colormap gives is returned.
  if (!XAllocNamedColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), name, &screen, &exact)) return 0;
  return screen.pixel;
}

namespace {
struct FontMask {
  // Only the mask of each strip is kept: glyphs are drawn by filling with the GC's foreground
  // through it.
  Pixmap mask = 0;
};
FontMask g_masks[FONT_COUNT];
bool g_res_init = false;
const char* const* kStripData[FONT_COUNT] = {ZB410Q_FONT10_xpm, ZB410Q_FONT9_xpm, ZB410Q_FONT_AF_xpm};
}  // namespace

void CmnResInit(Display* dpy, Drawable d) {
  // Further calls do nothing until CmnResDestory clears the flag.
  if (g_res_init) return;
  g_res_init = true;
  auto alloc = [dpy](uint16_t r, uint16_t g, uint16_t b) { return uint32_t(AllocColor(dpy, r, g, b)); };
  char cwd[256];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  // A working directory whose file is missing, unreadable or holds nothing
  // usable takes the shipped one; skipped lines are counted in the log.
  const std::string own = std::string(cwd) + "/ColorDef.txt";
  const ColorDef::Source src =
      g_ind.colors.LoadOrShipped(own, std::string(SIDECAR_ASSETS_DIR) + "/ColorDef.txt", alloc);
  // which is 0 when no usable file was found and 2 when the shipped file was taken.
  if (src.own_skipped > 0) {
    char m[12];
    snprintf(m, sizeof m, "skip %d", src.own_skipped);
    Log_Sw(TID_IND, 0x50, 0x05, 0x04, LOG_ID_RANGE, m);
  }
  // A desktop working directory may lack the file: only a file that is there
  // but unusable, or no usable file at all, is reported.
  if (src.which == 0) Log_Sw(TID_IND, 0x50, 0x05, 0x00, LOG_ID_FOLLOW, "ColorDef");
  else if (src.which == 2 && access(own.c_str(), F_OK) == 0)
    Log_Sw(TID_IND, 0x50, 0x05, 0x05, LOG_ID_RANGE, "ColorDef");
  for (int f = 0; f < FONT_COUNT; ++f) {
    Pixmap pix = 0, mask = 0;
    XpmAttributes attr{};
    // When a strip fails its mask stays 0, and every draw call for that font then draws nothing
    // and returns 0.
    if (XpmCreatePixmapFromData(dpy, d, const_cast<char**>(kStripData[f]), &pix, &mask, &attr) == XpmSuccess) {
      g_masks[f].mask = mask;
      if (pix) XFreePixmap(dpy, pix);
      XpmFreeAttributes(&attr);
    } else {
      Log_Sw(TID_IND, 0x50, 0x05, uint8_t(f + 1), LOG_ID_XLIB, "font strip");
    }
  }
}

void CmnResDestory(Display* dpy) {
  for (auto& m : g_masks)
    if (m.mask) { XFreePixmap(dpy, m.mask); m.mask = 0; }
  g_ind.colors.Clear();
  // Cleared so that the next IndMain_Open reloads colours and strips.
  g_res_init = false;
}

uint32_t CmnResGetColor(int group, int elem, int mode) { return g_ind.colors.GetColor(group, elem, mode); }
uint32_t CmnResGetColorByColorId(int id) { return g_ind.colors.GetColorById(id); }

namespace {
int draw_text(Display* dpy, Drawable d, GC gc, int font, int x, int y, const char* text) {
  const BitmapFontDesc* f = BitmapFont_Get(font);
  if (!f || !g_masks[font].mask) return 0;
  GlyphPlace g[64];
  // At most 64 glyphs of the text are laid out; any further characters are not drawn.
  const int n = BitmapFont_Layout(font, text, x, g, 64);
  XSetClipMask(dpy, gc, g_masks[font].mask);
  for (int i = 0; i < n; ++i) {
    // Shifting the clip origin by the glyph's strip offset lines that column up with x: a glyph at
    // x 100 with offset 40 puts the origin at 60.
    XSetClipOrigin(dpy, gc, g[i].x - g[i].offset, y);
    XFillRectangle(dpy, d, gc, g[i].x, y, unsigned(g[i].width), unsigned(f->rows));
  }
  // Resetting the mask keeps later drawing with the same GC unclipped.
  XSetClipMask(dpy, gc, None);
  return n;
}
}  // namespace

int CmnResDrawLabel(Display* dpy, Drawable d, GC gc, int x, int y, const char* text) {
  return draw_text(dpy, d, gc, FONT_LABEL, x, y, text);
}
int CmnResDrawSwrLabel(Display* dpy, Drawable d, GC gc, int x, int y, const char* text) {
  return draw_text(dpy, d, gc, FONT_METER, x, y, text);
}
int CmnResDrawAfFreq(Display* dpy, Drawable d, GC gc, int x, int y, int index) {
  const BitmapFontDesc* f = BitmapFont_Get(FONT_AF);
  // A single glyph chosen by index; an index outside the strip's count draws nothing and returns
  // 0.
  if (index < 0 || index >= f->count || !g_masks[FONT_AF].mask) return 0;
  XSetClipMask(dpy, gc, g_masks[FONT_AF].mask);
  XSetClipOrigin(dpy, gc, x - f->offset[index], y);
  XFillRectangle(dpy, d, gc, x, y, f->width[index], unsigned(f->rows));
  XSetClipMask(dpy, gc, None);
  return 1;
}
