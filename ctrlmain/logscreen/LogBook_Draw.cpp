// Drawing of the logbook panels: area B the entry's call sign, prefix and
// station data; area C the log list (or the duplicate, prefix selection,
// edit, file or summary screen) and the report, band, mode and remark
// fields.  Text only, in the area's colours: legible on the 800x480 panel.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ctrlmain/display/IndRuntime.h"
#include "ctrlmain/logscreen/LogBook_Screen.h"
#include "ctrlmain/worldmap/core/SunUtil.h"
#include "ctrlmain/worldmap/core/XwdRead.h"

namespace {

// Draws the logbook's two screen areas into the area pixmap through a shared X graphics context.
// LogScreen_DrawB fills area B with the call, prefix, number and station fields; on the three
// prefix-database sub-screens it draws instead a world-map panel carrying the map-list markers.
// LogScreen_DrawC paints the area title and then picks one drawer: the prefix-selection and
// duplicate views come first, then the sub-screen. Pen joins the area context with a warning
// pixel. Each scrolling list uses first_row to keep its cursor visible and fills the cursor's row
// with a bar. The map picture is read into a static object once and rescaled on every draw.
constexpr int kRowH = 19;
// Nine rows of 19 px starting at y 68 end at y 220, which leaves room for the help or entry line
// drawn at y 246.
constexpr int kListRows = 9;

// Drawing helper shared by every panel. It sets the GC foreground before each primitive, so no
// caller depends on the colour a previous call left behind.
struct Pen {
  const ScreenAreaCtx& c;
  unsigned long warn;
  void color(unsigned long px) const { XSetForeground(c.dpy, c.gc, px); }
  void text(int x, int y, const char* s, unsigned long px) const {
    color(px);
    // strnlen caps each draw at 200 bytes, so a field without a terminator stops there.
    XDrawString(c.dpy, c.pix, c.gc, x, y, s, int(strnlen(s, 200)));
  }
  // A field: frame (accent when it has the focus), its text clipped to the
  // box, and the cursor.
  void field(int x, int y, int w, const char* s, bool focus, int cursor = -1) const {
    color(focus ? c.accent : c.trace);
    XDrawRectangle(c.dpy, c.pix, c.gc, x, y - 15, unsigned(w), 20);
    if (focus) XDrawRectangle(c.dpy, c.pix, c.gc, x - 1, y - 16, unsigned(w + 2), 22);
    // Clip to the inside of the frame (x+1 .. x+w-2) so that long text cannot spill over the
    // neighbouring fields.
    XRectangle clip{short(x + 1), short(y - 14), (unsigned short)(w - 2), 19};
    XSetClipRectangles(c.dpy, c.gc, 0, 0, &clip, 1, Unsorted);
    text(x + 4, y, s, c.fg);
    if (focus && cursor >= 0) {
      // The font is queried on every call only to place the cursor. The cursor index is clamped to
      // the text length. If the query fails, the bar is drawn at the start of the text.
      XFontStruct* f = XQueryFont(c.dpy, XGContextFromGC(c.gc));
      int cx = x + 4;
      if (f) {
        cx += XTextWidth(f, s, std::min(cursor, int(strlen(s))));
        XFreeFontInfo(nullptr, f, 1);
      }
      color(c.accent);
      XFillRectangle(c.dpy, c.pix, c.gc, cx, y - 13, 2, 16);
    }
    // The GC is shared by all drawing, so the clip must be removed here. Otherwise later text
    // would stay confined to this box.
    XSetClipMask(c.dpy, c.gc, None);
  }
};

// Each date byte is printed as two hex digits. The year-first form uses bytes 0..3 and the other
// form uses bytes 3, 2, 1. For bytes {0x12,0x34,0x56,0x78} the results are "1234/56/78" and
// "78/56/34".
void fmt_date(const zb410q_rog_record& r, bool ymd, char* out, size_t n) {
  if (ymd)
    snprintf(out, n, "%02x%02x/%02x/%02x", r.EndDate[0], r.EndDate[1], r.EndDate[2], r.EndDate[3]);
  else
    snprintf(out, n, "%02x/%02x/%02x", r.EndDate[3], r.EndDate[2], r.EndDate[1]);
}

// Copies a fixed-width field of up to cap bytes, stopping at a NUL, and truncates it to n-1
// characters. The result is always terminated. Callers pass n below the buffer size to shorten a
// column: n 30 keeps 29 characters.
void str(char* out, size_t n, const char* f, size_t cap) {
  size_t m = std::min(strnlen(f, cap), n - 1);
  memcpy(out, f, m);
  out[m] = 0;
}

// Only a selected user whose flag is 1 gets year-first dates. With no selected user, the day-first
// form is used.
bool ymd(const LogScreenState* s) {
  const zb410q_rogbook_config_setup* u = LogBook_SelectedUser(&s->ctrl);
  return u && u->ucDateFormatFlag == 1;
}

// One row of a log list: date, time, call, reports, band, mode, remark.
void log_row(const Pen& pen, int y, const zb410q_rog_record& r, bool ymd_fmt, bool hi) {
  // The cursor row is drawn as accent text on a trace-coloured bar 19 px high, starting 15 px
  // above the baseline.
  const unsigned long col = hi ? pen.c.accent : pen.c.fg;
  if (hi) {
    pen.color(pen.c.trace);
    XFillRectangle(pen.c.dpy, pen.c.pix, pen.c.gc, 6, y - 15, unsigned(pen.c.w - 20), kRowH);
  }
  char b[64];
  fmt_date(r, ymd_fmt, b, sizeof b);
  pen.text(10, y, b, col);
  // Time bytes are printed as two hex digits each, the same way as the date.
  snprintf(b, sizeof b, "%02x:%02x:%02x", r.EndTime[0], r.EndTime[1], r.EndTime[2]);
  pen.text(120, y, b, col);
  str(b, sizeof b, r.OtherCallSign, sizeof r.OtherCallSign);
  pen.text(210, y, b, col);
  // A zero report is drawn as an empty cell rather than "0".
  if (r.SelfRST) snprintf(b, sizeof b, "%u", r.SelfRST); else b[0] = 0;
  pen.text(340, y, b, col);
  if (r.OtherRST) snprintf(b, sizeof b, "%u", r.OtherRST); else b[0] = 0;
  pen.text(400, y, b, col);
  str(b, sizeof b, r.Band, sizeof r.Band);
  pen.text(460, y, b, col);
  str(b, sizeof b, r.Mode, sizeof r.Mode);
  pen.text(530, y, b, col);
  str(b, sizeof b, r.REM, sizeof r.REM);
  pen.text(610, y, b, col);
}

// These x positions must stay in step with the columns used by log_row.
void log_header(const Pen& pen, int y) {
  const char* h[] = {"DATE", "UTC", "CALL", "RCVD", "SENT", "BAND", "MODE", "REMARK"};
  const int x[] = {10, 120, 210, 340, 400, 460, 530, 610};
  for (int i = 0; i < 8; ++i) pen.text(x[i], y, h[i], pen.c.trace);
}

uint32_t first_row(uint32_t cursor, uint32_t count, uint32_t rows) {
  if (count <= rows || cursor < rows) return 0;
  return std::min(cursor - rows + 1, count - rows);
}

void draw_log_list(const Pen& pen, const LogScreenState* s) {
  const auto& l = s->ctrl.stList;
  // The count is clamped to the array capacity, so an oversized ulCount cannot index past
  // stRecord.
  const uint32_t n = std::min(l.ulCount, ROG_LIST_MAX);
  log_header(pen, 48);
  char b[48];
  // The total shown on the right is fixed text; only the count varies.
  snprintf(b, sizeof b, "%u / 5000", n);
  pen.text(690, 22, b, pen.c.fg);
  const uint32_t top = first_row(s->cursor, n, kListRows);
  for (uint32_t i = 0; i < kListRows && top + i < n; ++i)
    log_row(pen, 68 + int(i) * kRowH, l.stRecord[top + i], ymd(s), top + i == s->cursor);
}

// Draws the five report, band, mode and remark fields. A field shows focus only while the entry
// step matches it and the view is the plain list.
void draw_entry_line(const Pen& pen, const LogScreenState* s) {
  const uint8_t st = s->ctrl.ucEntryStep;
  const int y = 246;
  auto fld = [&](int lx, const char* label, int fx, int w, const input_screen_info& f, uint8_t step) {
    pen.text(lx, y, label, pen.c.trace);
    pen.field(fx, y, w, LogScreen_FieldText(f), st == step && s->view == LV_LIST, f.setup.ucCursorPos);
  };
  fld(10, "SENT", 58, 44, s->f_rst_s, STEP_RST_S);
  fld(110, "RCVD", 160, 44, s->f_rst_r, STEP_RST_R);
  fld(212, "BAND", 262, 64, s->f_band, STEP_BAND);
  fld(334, "MODE", 386, 76, s->f_mode, STEP_MODE);
  fld(470, "REM", 510, 140, s->f_rem, STEP_REM);
  // A pending message is drawn to the right of the fields in the warning colour.
  if (s->msg[0]) pen.text(660, y, s->msg, pen.warn);
}

// dupl holds indices into the log list. An index at or past ulCount is skipped, which leaves its
// row blank while still using up one of the nine slots.
void draw_dupl(const Pen& pen, const LogScreenState* s) {
  log_header(pen, 48);
  const uint32_t n = uint32_t(s->dupl.size());
  const uint32_t top = first_row(s->dupl_cursor, n, kListRows);
  for (uint32_t i = 0; i < kListRows && top + i < n; ++i) {
    const uint32_t idx = s->dupl[top + i];
    if (idx < s->ctrl.stList.ulCount)
      log_row(pen, 68 + int(i) * kRowH, s->ctrl.stList.stRecord[idx], ymd(s), top + i == s->dupl_cursor);
  }
  // An empty duplicate list means the call was not found.
  pen.text(10, 246, n ? "WORKED BEFORE: RETURN LOGS IT ANYWAY, ESC CANCELS" : "NOT IN THE LOG", pen.warn);
}

// Without a hit table only the headers are drawn, with no help line. The entity is cut to 29
// characters and the country to 25 so that the columns do not run together.
void draw_prefix_list(const Pen& pen, const LogScreenState* s) {
  const char* h[] = {"PFX", "ENTITY", "CQ", "ITU", "LOC", "COUNTRY"};
  const int x[] = {10, 70, 380, 420, 470, 540};
  for (int i = 0; i < 6; ++i) pen.text(x[i], 48, h[i], pen.c.trace);
  if (!s->hits) return;
  const uint32_t n = s->hits->uiNum;
  const uint32_t top = first_row(s->hit_cursor, n, kListRows);
  char b[48];
  for (uint32_t i = 0; i < kListRows && top + i < n; ++i) {
    const zb410q_prefix_sel_rec& h2 = s->hits->stHit[top + i];
    const int y = 68 + int(i) * kRowH;
    const bool hi = top + i == s->hit_cursor;
    if (hi) {
      pen.color(pen.c.trace);
      XFillRectangle(pen.c.dpy, pen.c.pix, pen.c.gc, 6, y - 15, unsigned(pen.c.w - 20), kRowH);
    }
    const unsigned long col = hi ? pen.c.accent : pen.c.fg;
    str(b, sizeof b, h2.ucPrefix, sizeof h2.ucPrefix);
    pen.text(x[0], y, b, col);
    str(b, 30, h2.ucEntity, sizeof h2.ucEntity);
    pen.text(x[1], y, b, col);
    snprintf(b, sizeof b, "%d", h2.iCQZ);
    pen.text(x[2], y, b, col);
    snprintf(b, sizeof b, "%d", h2.iITUZ);
    pen.text(x[3], y, b, col);
    str(b, sizeof b, h2.ucGL, sizeof h2.ucGL);
    pen.text(x[4], y, b, col);
    str(b, 26, h2.ucCountry, sizeof h2.ucCountry);
    pen.text(x[5], y, b, col);
  }
  snprintf(b, sizeof b, "%u HITS: UP/DOWN, RETURN TAKES, ESC LEAVES", n);
  pen.text(10, 246, b, pen.c.fg);
}

// Outside the edit view this shows only the reason: a QSO still being entered, or no record.
void draw_edit(const Pen& pen, const LogScreenState* s) {
  if (s->view != LV_EDIT) {
    pen.text(10, 80, s->ctrl.ucLogListSelOp ? "FINISH THE QSO BEING ENTERED FIRST" : "NO RECORD TO EDIT", pen.warn);
    return;
  }
  // Row 0 fields in three lines, row 1 (texts) in the last two.
  struct Pos { int x, y, w; };
  // One position per field, laid out as five lines at y 60, 96, 132, 168 and 204 (6, 5, 6, 2 and 2
  // fields). The table is indexed by field number and must stay in EF order.
  static const Pos kPos[EF_COUNT] = {
      {70, 60, 56}, {190, 60, 34}, {280, 60, 34}, {380, 60, 34}, {470, 60, 34}, {560, 60, 34},
      {70, 96, 56}, {190, 96, 130}, {390, 96, 70}, {530, 96, 80}, {690, 96, 46},
      {70, 132, 46}, {190, 132, 34}, {280, 132, 34}, {380, 132, 140}, {610, 132, 34}, {700, 132, 34},
      {90, 168, 300}, {490, 168, 230}, {90, 204, 230}, {430, 204, 300}};
  // Label widths used to set each label to the left of its field.
  static const int kLabelW[EF_COUNT] = {60, 50, 40, 50, 40, 40, 40, 50, 50, 50, 55,
                                        55, 60, 35, 40, 60, 35, 75, 40, 75, 80};
  const input_screen_info& f = s->f_edit;
  for (int i = 0; i < EF_COUNT; ++i) {
    // Fields before EF_ENTITY belong to arrow row 0 with their own index as column. The rest
    // belong to row 1, numbered from EF_ENTITY.
    const int row = i < EF_ENTITY ? 0 : 1, col = i < EF_ENTITY ? i : i - EF_ENTITY;
    const bool focus = f.ucArrowPos == row && f.arrow[row].ucFocusFieldPos == col;
    // The label ends 4 px before its field, but never starts left of x 4. A field at 70 with a 60
    // px label puts the label at 6; a field at 90 with a 75 px label puts it at 11.
    pen.text(kPos[i].x - kLabelW[i] - 4 < 4 ? 4 : kPos[i].x - kLabelW[i] - 4, kPos[i].y, kEditFieldName[i],
             pen.c.trace);
    pen.field(kPos[i].x, kPos[i].y, kPos[i].w, LogScreen_FieldText(f, row, col), focus, f.setup.ucCursorPos);
  }
  pen.text(10, 246, s->msg[0] ? s->msg : "RETURN RECORDS, ESC CANCELS, CTRL+DEL DELETES THE QSO",
           s->msg[0] ? pen.warn : pen.c.fg);
}

// Until the card folder is ready, only a warning is shown.
void draw_file(const Pen& pen, LogScreenShared& sh) {
  LogFileUi& u = sh.file;
  if (!u.ready) {
    pen.text(10, 80, "CARD FOLDER NOT READY", pen.warn);
    return;
  }
  pen.text(400, 22, u.fs.save ? "SAVE" : "LOAD", pen.c.accent);
  const uint32_t n = u.fs.list->ulFileListNum;
  // Save mode adds one slot after the files for a new name. For example, three files in save mode
  // give four slots, and slot 3 reads "(NEW FILE)".
  const uint32_t slots = n + (u.fs.save ? 1 : 0);
  const uint32_t top = first_row(u.fs.cursor, slots, 8);
  char b[64];
  for (uint32_t i = 0; i < 8 && top + i < slots; ++i) {
    const int y = 52 + int(i) * kRowH;
    const bool hi = top + i == u.fs.cursor;
    if (hi) {
      pen.color(pen.c.trace);
      XFillRectangle(pen.c.dpy, pen.c.pix, pen.c.gc, 6, y - 15, unsigned(pen.c.w - 20), kRowH);
    }
    // File names are read from up to 246 bytes and shown as at most 59 characters.
    if (top + i < n) str(b, 60, u.fs.list->cFileName[top + i], 246);
    else snprintf(b, sizeof b, "(NEW FILE)");
    pen.text(12, y, b, hi ? pen.c.accent : pen.c.fg);
  }
  if (u.fs.save) {
    pen.text(10, 216, "NAME", pen.c.trace);
    // The name field takes focus only while name_entry is set.
    pen.field(70, 216, 360, LogScreen_FieldText(u.f_name), u.fs.name_entry, u.f_name.setup.ucCursorPos);
  }
  pen.text(10, 246, u.msg, pen.warn);
}

// Takes the shared state as non-const because it clamps sum_cursor to the last entry, or to 0 when
// the list is empty. The clamped value is kept for later key handling.
void draw_summary(const Pen& pen, LogScreenShared& sh) {
  static const char* const kFilters[9] = {"SSB", "CW", "AM", "FM", "RTTY", "PKT", "PSK31", "SSTV", "OTHER"};
  char b[64];
  // The modulo keeps any filter value inside the nine names.
  snprintf(b, sizeof b, "MODE %s", kFilters[sh.sum_filter % 9]);
  pen.text(330, 22, b, sh.sum_focus == 0 ? pen.c.accent : pen.c.fg);
  pen.text(480, 22, sh.sum_source == 0 ? "LOG + CARD" : "LOG ONLY", sh.sum_focus == 1 ? pen.c.accent : pen.c.fg);
  pen.text(10, 48, "PFX", pen.c.trace);
  // Band columns sit 64 px apart from x 80, and each row's counts use the same positions.
  for (int bnd = 0; bnd < SUM_BANDS; ++bnd) pen.text(80 + bnd * 64, 48, kSumBandName[bnd], pen.c.trace);
  const auto& e = sh.summary.e;
  const uint32_t n = uint32_t(e.size());
  if (sh.sum_cursor >= n) sh.sum_cursor = n ? n - 1 : 0;
  const uint32_t top = first_row(sh.sum_cursor, n, 8);
  for (uint32_t i = 0; i < 8 && top + i < n; ++i) {
    const int y = 68 + int(i) * kRowH;
    const unsigned long col = top + i == sh.sum_cursor ? pen.c.accent : pen.c.fg;
    str(b, sizeof b, e[top + i].key, 8);
    pen.text(10, y, b, col);
    for (int bnd = 0; bnd < SUM_BANDS; ++bnd) {
      snprintf(b, sizeof b, "%u", e[top + i].count[bnd]);
      pen.text(80 + bnd * 64, y, b, col);
    }
  }
  pen.text(10, 246, sh.sum_done ? "LEFT/RIGHT CHANGE, TAB SWITCHES, RETURN RUNS" : "RETURN RUNS THE SUMMARY",
           pen.c.fg);
}

// Draws five fixed user slots, 28 px apart. The user currently logging is marked "*". The
// highlight compares user_cursor as it is, while the edit row uses user_cursor % 5.
void draw_users(const Pen& pen, LogScreenShared& sh) {
  const LogScreenState* s = sh.session.st.get();
  char b[64];
  for (uint32_t u = 0; u < 5; ++u) {
    const int y = 60 + int(u) * 28;
    const bool hi = u == sh.user_cursor;
    if (hi) {
      pen.color(pen.c.trace);
      XFillRectangle(pen.c.dpy, pen.c.pix, pen.c.gc, 6, y - 18, 500, 24);
    }
    char name[18];
    str(name, sizeof name, s->cfg.stRogBookConfigSetup[u].cUserName, 17);
    if (sh.name_editing && u == sh.user_cursor % 5) name[0] = 0;  // the field below shows it
    snprintf(b, sizeof b, "%s USER %u   %s", u == s->cfg.ucSelectUserID ? "*" : " ", u + 1, name);
    pen.text(12, y, b, hi ? pen.c.accent : pen.c.fg);
  }
  if (sh.name_editing) {
    const int y = 60 + int(sh.user_cursor % 5) * 28;
    // The name field is drawn over the highlighted row at the same baseline, in place of the name
    // that was blanked above.
    pen.field(130, y, 200, LogScreen_FieldText(sh.name_form), true, sh.name_form.setup.ucCursorPos);
    pen.text(10, 246, "TYPE THE NAME: RETURN STORES IT, ESC LEAVES IT", pen.c.fg);
    return;
  }
  pen.text(10, 246, s->msg[0] ? s->msg : "UP/DOWN MOVE, SELECT MAKES THE HIGHLIGHTED USER THE ONE LOGGING",
           s->msg[0] ? pen.warn : pen.c.fg);
}

// Draws the fields in two columns of six: indices 0..5 at x 12 and the rest at x 410, 30 px apart
// from y 50. Focus depends only on the row-0 focus position. Each field sits 320 px right of its
// label, so a right-column field spans 730..790.
void draw_config(const Pen& pen, LogScreenShared& sh) {
  const LogScreenState* s = sh.session.st.get();
  const input_screen_info& f = sh.cfg_form;
  for (int i = 0; i < CF_COUNT; ++i) {
    const int x = i < 6 ? 12 : 410, y = 50 + (i % 6) * 30;
    pen.text(x, y, kConfigFieldName[i], pen.c.trace);
    pen.field(x + 320, y, 60, LogScreen_FieldText(f, 0, i), f.arrow[0].ucFocusFieldPos == i,
              f.setup.ucCursorPos);
  }
  pen.text(10, 246, s->msg[0] ? s->msg : "TAB MOVES, RECORD STORES, CANCEL RESTORES", s->msg[0] ? pen.warn : pen.c.fg);
}

// Check screen: the earlier QSOs with the entry's call, the selected
// column framed.
void draw_check(const Pen& pen, const LogScreenState* s) {
  // These x positions match the log list. kW gives the width of the frame drawn around the
  // selected column on the cursor row.
  static const int kX[CHECK_COLUMNS] = {10, 120, 210, 340, 400, 460, 530, 610};
  static const int kW[CHECK_COLUMNS] = {100, 80, 120, 50, 50, 60, 70, 150};
  for (int i = 0; i < CHECK_COLUMNS; ++i)
    pen.text(kX[i], 48, kCheckColumnName[i], i == s->check_col ? pen.c.accent : pen.c.trace);
  // Columns in the order of the log list: the reports' headers say which is which.
  const uint32_t n = uint32_t(s->check.size());
  const uint32_t top = first_row(s->check_cursor, n, kListRows);
  for (uint32_t i = 0; i < kListRows && top + i < n; ++i) {
    const int y = 68 + int(i) * kRowH;
    const zb410q_rog_record& r = s->check[top + i];
    const bool hi = top + i == s->check_cursor;
    if (hi) {
      pen.color(pen.c.trace);
      XFillRectangle(pen.c.dpy, pen.c.pix, pen.c.gc, 6, y - 15, unsigned(pen.c.w - 20), kRowH);
    }
    const unsigned long col = hi ? pen.c.accent : pen.c.fg;
    char b[64];
    fmt_date(r, ymd(s), b, sizeof b);
    pen.text(kX[0], y, b, col);
    snprintf(b, sizeof b, "%02x:%02x:%02x", r.EndTime[0], r.EndTime[1], r.EndTime[2]);
    pen.text(kX[1], y, b, col);
    str(b, sizeof b, r.OtherCallSign, sizeof r.OtherCallSign);
    pen.text(kX[2], y, b, col);
    if (r.OtherRST) snprintf(b, sizeof b, "%u", r.OtherRST); else b[0] = 0;
    pen.text(kX[3], y, b, col);
    if (r.SelfRST) snprintf(b, sizeof b, "%u", r.SelfRST); else b[0] = 0;
    pen.text(kX[4], y, b, col);
    str(b, sizeof b, r.Band, sizeof r.Band);
    pen.text(kX[5], y, b, col);
    str(b, sizeof b, r.Mode, sizeof r.Mode);
    pen.text(kX[6], y, b, col);
    str(b, sizeof b, r.REM, sizeof r.REM);
    pen.text(kX[7], y, b, col);
    // The selected column is framed only on the cursor row. The frame starts 3 px left of the
    // column's text.
    if (hi) {
      pen.color(pen.c.accent);
      XDrawRectangle(pen.c.dpy, pen.c.pix, pen.c.gc, kX[s->check_col] - 3, y - 15, unsigned(kW[s->check_col]),
                     kRowH - 1);
    }
  }
  char b[80];
  // Both the missing-call prompt and the not-found line use the warning colour, because n is 0 in
  // each case.
  if (!s->check_call[0]) snprintf(b, sizeof b, "TYPE A CALL SIGN FIRST");
  else if (!n) snprintf(b, sizeof b, "%s: NOT IN THE LOGS", s->check_call);
  else
    snprintf(b, sizeof b, "%s: %u QSO%s  ITEM COPIES THE COLUMN, RECORD THE STATION", s->check_call, n,
             n == 1 ? "" : "S");
  pen.text(10, 246, b, n ? pen.c.fg : pen.warn);
}

// The prefix database (map and editor screens): one joined entry a row, or
// the form of the entry being edited.
void draw_db(const Pen& pen, LogScreenShared& sh, bool editor) {
  const LogDbEdit& d = sh.db;
  char b[80];
  // Until the database is loaded, only its message or a default warning is shown.
  if (!d.loaded) {
    pen.text(10, 80, d.msg[0] ? d.msg : "NO PREFIX DATABASE", pen.warn);
    return;
  }
  // The editor draws the form in place of the list while an entry is being added or changed.
  if (editor && d.form_mode != DB_FORM_NONE) {
    pen.text(10, 48, d.form_mode == DB_FORM_NEW ? "NEW ENTRY" : "EDIT ENTRY", pen.c.accent);
    const input_screen_info& f = d.form;
    static const int kW[DF_COUNT] = {80, 40, 40, 300, 70, 70, 220, 300};
    for (int i = 0; i < DF_COUNT; ++i) {
      const int col = i < 3 ? 0 : 1;
      // The first three fields go in a left column 34 px apart. The others go in a right column 30
      // px apart from y 80. For example, i = 4 lands at x 280, y 110, with its field at 410.
      const int x = col == 0 ? 12 : 280, y = col == 0 ? 80 + i * 34 : 80 + (i - 3) * 30;
      const int fx = col == 0 ? x + 110 : x + 130;
      pen.text(x, y, kDbFieldName[i], pen.c.trace);
      // Field widths are clamped to the panel. With w 800 and fx 410, a 300 px field stays at 300,
      // since 800 - 410 - 16 = 374.
      pen.field(fx, y, std::min(kW[i], int(pen.c.w) - fx - 16), LogScreen_FieldText(f, 0, i),
                f.arrow[0].ucFocusFieldPos == i, f.setup.ucCursorPos);
    }
    pen.text(10, 246, d.msg[0] ? d.msg : "TAB MOVES, RETURN TAKES, ESC CANCELS, RECORD SAVES",
             d.msg[0] ? pen.warn : pen.c.fg);
    return;
  }
  const char* h[] = {"PFX", "ENTITY", "CQ", "ITU", "LOC", "COUNTRY", "CITY"};
  const int x[] = {10, 80, 330, 370, 420, 480, 640};
  for (int i = 0; i < 7; ++i) pen.text(x[i], 48, h[i], pen.c.trace);
  const uint32_t n = uint32_t(d.list.size());
  const uint32_t top = first_row(d.cursor, n, kListRows);
  for (uint32_t i = 0; i < kListRows && top + i < n; ++i) {
    const zb410q_prefix_db_rec& r = d.list[top + i];
    const int y = 68 + int(i) * kRowH;
    const bool hi = top + i == d.cursor;
    if (hi) {
      pen.color(pen.c.trace);
      XFillRectangle(pen.c.dpy, pen.c.pix, pen.c.gc, 6, y - 15, unsigned(pen.c.w - 20), kRowH);
    }
    const unsigned long col = hi ? pen.c.accent : pen.c.fg;
    str(b, sizeof b, r.stPrefix.ucPrefixString, sizeof r.stPrefix.ucPrefixString);
    pen.text(x[0], y, b, col);
    str(b, 28, r.stEntity.cEntity_Name, sizeof r.stEntity.cEntity_Name);
    pen.text(x[1], y, b, col);
    // Zone numbers are stored in BCD and converted for display.
    snprintf(b, sizeof b, "%d", Ref_Bcd_To_Int(r.stCQZ.ucCQZ_No));
    pen.text(x[2], y, b, col);
    snprintf(b, sizeof b, "%d", Ref_Bcd_To_Int(r.stITUZ.ucITUZ_No));
    pen.text(x[3], y, b, col);
    str(b, sizeof b, r.stGL.cGL_No, 4);
    pen.text(x[4], y, b, col);
    str(b, 18, r.ucCountry_name, sizeof r.ucCountry_name);
    pen.text(x[5], y, b, col);
    str(b, 16, r.ucCity_name, sizeof r.ucCity_name);
    pen.text(x[6], y, b, col);
  }
  // Shows a 1-based position and count, or "0 / 0" when the list is empty.
  snprintf(b, sizeof b, "%u / %u", n ? d.cursor + 1 : 0, n);
  pen.text(690, 22, b, pen.c.fg);
  const char* help = editor ? "ADD: NEW ENTRY  OVERWRITE: THIS ENTRY  RECORD: SAVE THE DATABASE"
                            : "MAP LIST ADDS THIS PREFIX  EDIT OPENS THE EDITOR";
  pen.text(10, 246, d.msg[0] ? d.msg : help, d.msg[0] ? pen.warn : pen.c.fg);
}

// The map list with its mark state. Prefix and locator are drawn directly, so Pen's 200-byte cap
// is the only limit on them.
void draw_mapsel(const Pen& pen, LogScreenShared& sh) {
  const LogMapSel& m = sh.mapsel;
  const char* h[] = {"MARK", "PFX", "ENTITY", "CQ", "ITU", "LOC", "COUNTRY"};
  const int x[] = {10, 70, 130, 400, 440, 490, 550};
  for (int i = 0; i < 7; ++i) pen.text(x[i], 48, h[i], pen.c.trace);
  const uint32_t n = uint32_t(m.e.size());
  const uint32_t top = first_row(m.cursor, n, kListRows);
  char b[64];
  for (uint32_t i = 0; i < kListRows && top + i < n; ++i) {
    const zb410q_mapsel_rec& r = m.e[top + i];
    const int y = 68 + int(i) * kRowH;
    const bool hi = top + i == m.cursor;
    if (hi) {
      pen.color(pen.c.trace);
      XFillRectangle(pen.c.dpy, pen.c.pix, pen.c.gc, 6, y - 15, unsigned(pen.c.w - 20), kRowH);
    }
    const unsigned long col = hi ? pen.c.accent : pen.c.fg;
    pen.text(x[0], y, r.ucMark == MAPSEL_MARKED ? "[X]" : "[ ]", col);
    pen.text(x[1], y, r.ucPrefix, col);
    str(b, 28, r.ucEntity, sizeof r.ucEntity);
    pen.text(x[2], y, b, col);
    snprintf(b, sizeof b, "%d", r.iCQZ);
    pen.text(x[3], y, b, col);
    snprintf(b, sizeof b, "%d", r.iITUZ);
    pen.text(x[4], y, b, col);
    pen.text(x[5], y, r.ucGL, col);
    str(b, 24, r.ucCountry, sizeof r.ucCountry);
    pen.text(x[6], y, b, col);
  }
  pen.text(10, 246,
           n ? "MARK TOGGLES THE HIGHLIGHTED PREFIX ON THE MAP" : "THE MAP LIST IS EMPTY: ADD PREFIXES FROM THE LOG",
           pen.c.fg);
}

// The view is checked before the sub-screen, in the same order that LogScreen_DrawC dispatches, so
// the title always matches the panel drawn.
const char* title_of(uint32_t sub, const LogScreenState* s) {
  if (s->view == LV_DUPL) return "CALLSIGN REPETITION CHECKLIST";
  if (s->view == LV_PREFIX_SEL) return "PREFIX SELECT LIST";
  switch (sub) {
    case LSUB_DUPL: return "CALLSIGN REPETITION CHECKLIST";
    case LSUB_PREFIX: return "PREFIX SELECT LIST";
    case LSUB_EDIT: return "EDIT MODE";
    case LSUB_USER: return "CONFIG USER SELECT MODE";
    case LSUB_CONFIG: return "CONFIG SETTING MODE";
    case LSUB_FILE: return "FILE MODE";
    case LSUB_SUMMARY: return "SUMMARY MODE";
    case LSUB_CHECK: return "CHECK MODE";
    case LSUB_MAP: return "PREFIX DATABASE MAP";
    case LSUB_DBEDIT: return "DATABASE EDIT MODE";
    case LSUB_MAPSEL: return "MAP SELECT LIST";
    default: return "LOG LIST";
  }
}

// The world map under the map list's markers: the working directory's
// day map, read once, scaled to the frame and dimmed to 80 % so that the
// markers and prefixes stay legible.  Without a readable file (or on a
// display that is not true colour) the frame stays plain.
struct MapBackdrop {
  bool tried = false;
  SunImage img;
};

// Counts the trailing zero bits of a colour mask: 0x00FF00 gives 8, and 0 gives 0.
int mask_shift(unsigned long m) {
  int n = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    ++n;
  }
  return n;
}

// Draws the scaled, dimmed map into the given box. It returns false, leaving the box untouched,
// when the picture is missing or inconsistent, the box is empty, the visual is not TrueColor, or
// image memory cannot be had.
bool draw_backdrop(const ScreenAreaCtx& c, const std::string& dir, int x0, int y0, int w, int h) {
  static MapBackdrop b;  // drawn under the session lock only
  if (!b.tried) {
    // tried is set before reading, so a missing or unparsable file is attempted only once.
    b.tried = true;
    std::ifstream in(dir + "/ZB410Q_AREA_C_WORLDMAP_SUNLIGHT.xwd", std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (!in.is_open() || Xwd_Parse(reinterpret_cast<const uint8_t*>(data.data()), data.size(), kSunMapW, kSunMapH,
                                   24, &b.img, &why) != 0)
      b.img = SunImage{};
  }
  const SunImage& m = b.img;
  // The pixel store must hold exactly w*h RGB triples before any source index is computed from it.
  if (m.px.size() != size_t(m.w) * size_t(m.h) * 3 || m.w <= 0 || m.h <= 0 || w <= 0 || h <= 0) return false;
  const int scr = DefaultScreen(c.dpy);
  Visual* v = DefaultVisual(c.dpy, scr);
  if (v->c_class != TrueColor) return false;
  XImage* im = XCreateImage(c.dpy, v, unsigned(DefaultDepth(c.dpy, scr)), ZPixmap, 0, nullptr, unsigned(w),
                            unsigned(h), 32, 0);
  if (!im) return false;
  im->data = static_cast<char*>(calloc(size_t(im->bytes_per_line), size_t(h)));
  if (!im->data) {
    XDestroyImage(im);
    return false;
  }
  const unsigned long masks[3] = {v->red_mask, v->green_mask, v->blue_mask};
  int shift[3];
  unsigned long top[3];
  for (int k = 0; k < 3; ++k) {
    shift[k] = mask_shift(masks[k]);
    // top is each channel's largest value, for example 255 for an 8-bit mask or 31 for a 5-bit
    // one.
    top[k] = masks[k] >> shift[k];
  }
  for (int y = 0; y < h; ++y) {
    // Nearest-neighbour scaling. The 64-bit product keeps y times the source height from
    // overflowing.
    const int sy = int(int64_t(y) * m.h / h);
    for (int x = 0; x < w; ++x) {
      const int sx = int(int64_t(x) * m.w / w);
      const uint8_t* p = &m.px[(size_t(sy) * size_t(m.w) + size_t(sx)) * 3];
      unsigned long px = 0;
      // Each channel is dimmed to 80 % and then scaled to its mask. A source value of 255 gives
      // 204 on an 8-bit channel and 24 on a 5-bit one (204*31/255).
      for (int k = 0; k < 3; ++k) px |= ((unsigned long)(p[k]) * 80 / 100 * top[k] / 255) << shift[k];
      XPutPixel(im, x, y, px);
    }
  }
  // The picture goes to the area pixmap, the same target as all other drawing.
  XPutImage(c.dpy, c.pix, c.gc, im, 0, 0, x0, y0, unsigned(w), unsigned(h));
  XDestroyImage(im);  // frees the pixels too
  return true;
}

// Area B on the prefix-database screens: the map-list prefixes at their
// entities' places on the world map's grid (800 x 260), marked ones filled,
// and the highlighted database entry as a cross.
void draw_map_b(const Pen& pen, LogScreenShared& sh, uint32_t sub) {
  const ScreenAreaCtx& c = pen.c;
  // The frame fills the area less its margins. The backdrop is drawn one pixel inside it, so the
  // frame line stays visible on top.
  const int x0 = 8, y0 = 6, w = c.w - 24, h = c.h - 14;
  const bool map = draw_backdrop(c, sh.session.dir, x0 + 1, y0 + 1, w - 1, h - 1);
  pen.color(c.trace);
  XDrawRectangle(c.dpy, c.pix, c.gc, x0, y0, unsigned(w), unsigned(h));
  if (!map) {  // no map picture: the middle line and eighths as a guide
    XDrawLine(c.dpy, c.pix, c.gc, x0, y0 + h / 2, x0 + w, y0 + h / 2);
    for (int i = 1; i < 8; ++i) XDrawPoint(c.dpy, c.pix, c.gc, x0 + w * i / 8, y0 + h / 2 - 1);
  }
  // Grid positions are clamped to 0..799 and 0..259 and then scaled to the frame. With w 776, gx
  // 400 maps to 8 + 400*776/800 = 396.
  auto at = [&](uint16_t gx, uint16_t gy, int* x, int* y) {
    *x = x0 + int(std::min<uint16_t>(gx, 799)) * w / 800;
    *y = y0 + int(std::min<uint16_t>(gy, 259)) * h / 260;
  };
  for (size_t i = 0; i < sh.mapsel.e.size(); ++i) {
    const zb410q_mapsel_rec& r = sh.mapsel.e[i];
    int x, y;
    at(r.siEntity_GridPos_X, r.siEntity_GridPos_Y, &x, &y);
    const bool marked = r.ucMark == MAPSEL_MARKED;
    // Only the map-list screen highlights a marker label. The other two screens mark the database
    // cursor with a cross.
    const bool hi = sub == LSUB_MAPSEL && i == sh.mapsel.cursor;
    pen.color(marked ? pen.warn : c.fg);
    if (marked) XFillArc(c.dpy, c.pix, c.gc, x - 4, y - 4, 9, 9, 0, 360 * 64);
    else XDrawArc(c.dpy, c.pix, c.gc, x - 4, y - 4, 9, 9, 0, 360 * 64);
    // The label is kept 50 px from the right edge and no higher than y 16, so that it stays inside
    // the area.
    pen.text(std::min(x + 7, c.w - 50), std::max(y + 5, 16), r.ucPrefix, hi ? c.accent : marked ? pen.warn : c.fg);
  }
  // The cross is drawn only when the database cursor indexes a loaded entry.
  if (sub != LSUB_MAPSEL && sh.db.cursor < sh.db.list.size()) {
    const entity_data& e = sh.db.list[sh.db.cursor].stEntity;
    int x, y;
    at(e.siEntity_GridPos_X, e.siEntity_GridPos_Y, &x, &y);
    pen.color(c.accent);
    XDrawLine(c.dpy, c.pix, c.gc, x - 6, y, x + 6, y);
    XDrawLine(c.dpy, c.pix, c.gc, x, y - 6, x, y + 6);
  }
  char b[48];
  snprintf(b, sizeof b, "MAP LIST %u", unsigned(sh.mapsel.e.size()));
  pen.text(x0 + 6, y0 + 16, b, c.trace);
}

}  // namespace

void LogScreen_DrawB(const ScreenAreaCtx& c, const IndPicture& p, LogScreenShared& sh) {
  // The warning pixel is looked up by colour name on every draw.
  Pen pen{c, IndMyColorGet(c.dpy, "orange red")};
  const LogScreenState* s = sh.session.st.get();
  Screen_PaintTitle(c, "");
  const uint32_t sub = LogScreen_Sub(p.bScreenMode);
  // The three prefix-database sub-screens hand the whole area to the map drawer.
  if (sub == LSUB_MAP || sub == LSUB_DBEDIT || sub == LSUB_MAPSEL) return draw_map_b(pen, sh, sub);
  const uint8_t st = s->ctrl.ucEntryStep;
  // Fields in area B show focus in the duplicate view as well. The entry line in area C shows
  // focus only in the plain list view.
  const bool list = s->view == LV_LIST || s->view == LV_DUPL;
  char b[48];
  const zb410q_config_info& cfg = s->cfg;
  // The modulo keeps the number between 1 and 5: ID 0 shows "USER 1".
  snprintf(b, sizeof b, "USER %u", unsigned(cfg.ucSelectUserID % 5) + 1);
  pen.text(12, 28, b, c.fg);
  pen.text(90, 28, "CALL", c.trace);
  pen.field(140, 28, 130, LogScreen_FieldText(s->f_call), list && st == STEP_CALL, s->f_call.setup.ucCursorPos);
  pen.text(284, 28, "PFX", c.trace);
  pen.field(322, 28, 60, LogScreen_FieldText(s->f_prefix), list && st == STEP_PREFIX,
            s->f_prefix.setup.ucCursorPos);
  str(b, sizeof b, s->ctrl.stEdit.LogNumCount, sizeof s->ctrl.stEdit.LogNumCount);
  pen.text(396, 28, "No.", c.trace);
  pen.text(430, 28, b, c.fg);
  if (s->dupl_live) pen.text(540, 28, "DUPE: SAME BAND AND MODE", pen.warn);
  const input_screen_info& f = s->f_station;
  const bool sf = list && st == STEP_STATION;
  // A station field has focus only when the station step is active and both its arrow row and its
  // column match.
  auto focus = [&](int row, int col) { return sf && f.ucArrowPos == row && f.arrow[row].ucFocusFieldPos == col; };
  static const char* const kZones[4] = {"CQ MY", "ITU MY", "CQ", "ITU"};
  for (int i = 0; i < 4; ++i) {
    pen.text(12 + i * 130, 56, kZones[i], c.trace);
    pen.field(80 + i * 130, 56, 40, LogScreen_FieldText(f, 0, i), focus(0, i), f.setup.ucCursorPos);
  }
  static const char* const kTexts[4] = {"ENTITY", "QRA", "COUNTRY", "CITY"};
  static const int kX[4] = {12, 300, 12, 300}, kW[4] = {190, 180, 190, 180};
  // The texts share the third line: entity and QRA, or country and city
  // while those are being typed.
  const bool second = sf && f.ucArrowPos == 1 && f.arrow[1].ucFocusFieldPos >= 2;
  for (int j = 0; j < 2; ++j) {
    // Example: with second set, j 0 draws text 2 (COUNTRY) at x 12, and j 1 draws text 3 (CITY) at
    // x 300.
    const int i = second ? j + 2 : j;
    pen.text(kX[i], 84, kTexts[i], c.trace);
    pen.field(kX[i] + 84, 84, kW[i], LogScreen_FieldText(f, 1, i), focus(1, i), f.setup.ucCursorPos);
  }
  // A pending proposal is shown beside the zones as its matching text and entity.
  if (s->proposal) {
    snprintf(b, sizeof b, "%s %s", s->prop.cMatch, s->prop.cEntity);
    pen.text(560, 56, "PROPOSED", pen.warn);
    pen.text(560, 84, b, c.accent);
  }
}

// The two views override the sub-screen, so a duplicate or prefix choice made from any list screen
// takes over area C. The list sub-screens draw both the log list and the entry line. Any other
// sub-screen shows only a notice.
void LogScreen_DrawC(const ScreenAreaCtx& c, const IndPicture& p, LogScreenShared& sh) {
  Pen pen{c, IndMyColorGet(c.dpy, "orange red")};
  const LogScreenState* s = sh.session.st.get();
  const uint32_t sub = LogScreen_Sub(p.bScreenMode);
  Screen_PaintTitle(c, title_of(sub, s));
  if (s->view == LV_PREFIX_SEL) return draw_prefix_list(pen, s);
  if (s->view == LV_DUPL) return draw_dupl(pen, s);
  switch (sub) {
    case LSUB_EDIT: return draw_edit(pen, s);
    case LSUB_FILE: return draw_file(pen, sh);
    case LSUB_SUMMARY: return draw_summary(pen, sh);
    case LSUB_USER: return draw_users(pen, sh);
    case LSUB_CONFIG: return draw_config(pen, sh);
    case LSUB_CHECK: return draw_check(pen, s);
    case LSUB_MAP: return draw_db(pen, sh, false);
    case LSUB_DBEDIT: return draw_db(pen, sh, true);
    case LSUB_MAPSEL: return draw_mapsel(pen, sh);
    case LSUB_LIST1:
    case LSUB_LIST2:
    case LSUB_DUPL:
    case LSUB_PREFIX:
      draw_log_list(pen, s);
      draw_entry_line(pen, s);
      return;
    default:
      pen.text(10, 80, "NOT AVAILABLE IN THIS VERSION", pen.c.fg);
      return;
  }
}
