// X resources of the scope screens on one area thread, and the drawing
// helpers the screens share (images with clip masks, texts, marker plans).
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "ctrlmain/display/core/DisplayTables.h"
#include "ctrlmain/scope/ScopeArea.h"
#include "ctrlmain/scope/core/SpAnaLayout.h"
#include "ctrlmain/scope/core/SpDamage.h"

struct ScopeImage {
  Pixmap pix = 0, mask = 0;
  GC gc = nullptr;  // with the mask as clip, set once (the server turns a mask into a clip region each time it is set)
  int w = 0, h = 0;
};

enum ScopeImg {
  IMG_BG_NML, IMG_BG_DUAL, IMG_STRIP_NML, IMG_STRIP_WINDOW, IMG_STRIP_FIX, IMG_DSTAT_NML, IMG_DSTAT_FIX,
  IMG_LEVEL_A, IMG_LEVEL_B, IMG_LEVEL_C, IMG_LEVEL_D, IMG_LEVEL_E,
  IMG_LINE_MARKER, IMG_LINE_A, IMG_LINE_B, IMG_DASH_A, IMG_DASH_B,
  IMG_TAG_A, IMG_TAG_B, IMG_DTAG_A, IMG_DTAG_B,
  IMG_ARROW_R_A, IMG_ARROW_L_A, IMG_ARROW_R_B, IMG_ARROW_L_B, IMG_QMB,
  IMG_COUNT
};

struct ScopeArea {
  int area = 0;
  Display* dpy = nullptr;
  Window win = 0;
  ScopeImage img[IMG_COUNT];
  GC gc = nullptr;        // plain copies
  GC gc_scale = nullptr;  // gray50, helvetica bold 12
  GC gc_info = nullptr;   // white, helvetica bold 14
  GC gc_line = nullptr;   // average and peak lines (colour of the set)
  GC gc_rect = nullptr;   // red
  GC gc_fill = nullptr;   // level columns (tiled with the set's column image)
  GC gc_text = nullptr;   // status texts
  GC gc_rx = nullptr;     // receiver label
  GC gc_frame = nullptr;  // dual frames
  GC gc_clip = nullptr;   // copies limited to damaged rectangles
  struct GcFont {
    GC gc;
    XFontStruct* fs;
  } gc_font[6]{};  // the font of each text context (for the boxes texts cover)
  // While set, every drawing helper adds what it covers here.
  SpDamage* rec = nullptr;
  // Boxes whose pixels the pixmap and the window already hold as the new
  // picture would draw them: the helpers still record such a box but leave
  // out the drawing (keep_n 0: draw everything).
  SpRect keep[SpDamage::kMax];
  int keep_n = 0;
  unsigned long px_orange = 0, px_black = 0, px_line[5] = {}, px_white = 0, px_red2 = 0;
  // Per colour set: the one colour its level column image holds, or -1 when
  // it holds more (then the columns are tiled with it).
  long px_level[5] = {-1, -1, -1, -1, -1};
  unsigned long px_dstat[5] = {};  // dual status text by colour type
  // Single / window screen.
  Pixmap saved = 0;        // the picture before the markers, where markers are drawn
  IndScopeView last{};     // what the last full picture was drawn from
  uint8_t last_vfo[2][4]{};
  SpMarkPlan last_marks;   // markers on the picture now
  bool last_whole = false;  // the last draw was a whole single-screen picture
  bool drawn = false;
  uint32_t last_mode = 0;
  int last_colour = -1;
  // Where the single-screen picture in the area pixmap differs from its
  // background image; valid while the pixmap holds that picture.
  SpDamage dmg;
  int fill_key = 0;  // the fill gc_fill draws level columns with (view and colour set)
  bool dmg_valid = false;
  bool copied = false;  // this draw copied its picture to the window itself
  // Dual screen.
  Pixmap half[2]{}, half_saved[2]{};
  SpMarkPlan dual_marks[2];
  IndScopeView dual_last{};
  bool dual_drawn = false;
  SpDamage dual_dmg[2];  // where each half differs from its background image
  bool dual_dmg_valid[2]{};
  int dual_focus = -1;
  Window stat_win[2]{};
  Pixmap stat_pix[2]{};
  bool stat_mapped[2]{};
  // Statistics (benchmark).
  uint32_t shown_seq = 0;
  int64_t pending_us = 0;
  long full = 0, marker_only = 0;
  long kept = 0;  // boxes a new trace left as they were (single screen)
};

bool ScopeRes_Init(ScopeArea* a);
void ScopeRes_Free(ScopeArea* a);
// Copies an image (with its clip mask when it has one) to d at x, y; only
// the top h rows when h > 0.
void ScopeRes_Put(ScopeArea* a, Drawable d, int img, int x, int y, int h = 0);
void ScopeRes_Text(ScopeArea* a, Drawable d, GC gc, const SpText& t);
// Draws a marker plan; dual selects the 9 x 9 tags and 160-pixel lines.
void ScopeRes_Marks(ScopeArea* a, Drawable d, const SpMarkPlan& p, int screen_rx, bool dual);
// Saves the areas of a plan's items from d (the picture before the markers
// are drawn): all a later marker-only redraw restores.  Items whose image's
// box is kept (a->keep) are left out: saved holds what lies under them.
// screen_rx and dual choose the images as for ScopeRes_Marks.
void ScopeRes_Save(ScopeArea* a, Drawable d, Pixmap saved, const SpMarkPlan& p, int screen_rx = 0, bool dual = false);
// Restores the areas of a plan's items from the saved picture.
void ScopeRes_Restore(ScopeArea* a, Drawable d, Pixmap saved, const SpMarkPlan& p);
void ScopeRes_SetFont(ScopeArea* a, GC gc, int font);
// gc_fill for the level columns of colour set `set` (0..4): the set's column
// image as tile, with its origin at (0, tile_y) when tile_y >= 0 (else left
// as it is), or, when the image is one colour, that colour as a solid fill
// (the same pixels, far cheaper for the X server than a tile).
void ScopeRes_LevelFill(ScopeArea* a, int set, int tile_y);
// Background image img to d: all of it, or only over the rectangles of
// `last` when d still holds a picture drawn over that image.
void ScopeRes_Background(ScopeArea* a, Drawable d, int img, const SpDamage* last);
// Copies a w x h picture from src to dst at (dx, dy): all of it when d1 is
// null or either damage is whole, else only the rectangles of d1 and d2.
// To a window the rectangles go as copies of their own: the X server keeps
// what a window shows (backing store, compositing) by the box each drawing
// request covers, and one clipped copy would count as the clip's whole
// bounding box.
enum class CopyTo { Pixmap, Window };
void ScopeRes_CopyDamaged(ScopeArea* a, Drawable src, Drawable dst, CopyTo to, int w, int h, int dx, int dy,
                          const SpDamage* d1, const SpDamage* d2);
// Records a box drawn outside the helpers (lines, columns) while a->rec is set.
inline void ScopeRes_Drawn(ScopeArea* a, int x, int y, int w, int h) {
  if (a->rec) a->rec->Add(x, y, w, h);
}
// Whether the box is one of a->keep (its drawing is left out).
bool ScopeRes_Kept(const ScopeArea* a, int x, int y, int w, int h);
// The box the marker item's image covers when drawn (false: none drawn).
bool ScopeRes_MarkBox(const ScopeArea* a, const SpMarkItem& m, int screen_rx, bool dual, SpRect* box);

// Screens.
void Ind_AreaC_SpAna_Nml_Display(ScopeArea* a, Pixmap pix, const IndPicture& p, uint8_t eid, bool pix_ours);
void Ind_AreaC_SpAna_Window_Display(ScopeArea* a, Pixmap pix, const IndPicture& p, uint8_t eid);
void Ind_AreaB_SpAna_Nml_Display(ScopeArea* a, Pixmap pix, const IndPicture& p);
void Ind_AreaBC_SpAna_Dual_Display(ScopeArea* a, Pixmap pix, const IndPicture& p, uint8_t eid, bool pix_ours);
void Ind_AreaBC_SpAna_Dual_Status_Undisp(ScopeArea* a);
