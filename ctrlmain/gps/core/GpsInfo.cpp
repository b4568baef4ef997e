/*
 * Moves the GPS records between their typed structs and the raw byte sections of system_set_tbl,
 * and builds the position texts from decimal degrees. One cursor walks the seven text fields in
 * declaration order, so FromSettings and ToSettings must keep the same order as each other and as
 * the packed layout of gps_info. The four longlat bytes and two icon bytes map by index.
 * FromSettings reduces the two receive flags and the icon display flag to 0 or 1, while ToSettings
 * writes every byte as held.
 */
#include "ctrlmain/gps/core/GpsInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Copies the whole N-byte field, then forces its last byte to 0 so the text is terminated whatever
// the stored bytes were; advancing by N keeps the next field at its packed offset.
template <size_t N>
void get_text(const uint8_t*& p, char (&t)[N]) {
  memcpy(t, p, N);
  t[N - 1] = 0;
  p += N;
}
template <size_t N>
void put_text(uint8_t*& p, const char (&t)[N]) {
  // All N bytes are written, including any bytes after the terminator, so each field keeps its
  // fixed size in the raw section.
  memcpy(p, t, N);
  p += N;
}

}  // namespace

void Gps_Info_FromSettings(const system_set_tbl& s, gps_info* g, gps_longlat_setting_data* ll,
                           gps_icon_ctrl* ic) {
  const uint8_t* p = s.Gps_Info;
  get_text(p, g->ucDispLatitude_Dir);
  get_text(p, g->ucDispLatitude);
  get_text(p, g->ucLatitude);
  get_text(p, g->ucDispLongitude_Dir);
  get_text(p, g->ucDispLongitude);
  get_text(p, g->ucLongitude);
  get_text(p, g->ucUTC);
  ll->ucWorldMapLongLatStat = s.gps_longlat_setting_data[0];
  ll->ucWakeUpLongLatStat = s.gps_longlat_setting_data[1];
  ll->ucGPS_LongLatRecvFlag = s.gps_longlat_setting_data[2] ? 1 : 0;
  ll->ucGPS_LongLatRecv_icon_Flag = s.gps_longlat_setting_data[3] ? 1 : 0;
  ic->ucGPS_Recv_icon_disp_flag = s.gps_icon_ctrl[0] ? 1 : 0;
  ic->ucGPS_Recv_icon_disp_cnter = s.gps_icon_ctrl[1];
}

void Gps_Info_ToSettings(const gps_info& g, const gps_longlat_setting_data& ll, const gps_icon_ctrl& ic,
                         system_set_tbl* s) {
  uint8_t* p = s->Gps_Info;
  put_text(p, g.ucDispLatitude_Dir);
  put_text(p, g.ucDispLatitude);
  put_text(p, g.ucLatitude);
  put_text(p, g.ucDispLongitude_Dir);
  put_text(p, g.ucDispLongitude);
  put_text(p, g.ucLongitude);
  put_text(p, g.ucUTC);
  s->gps_longlat_setting_data[0] = ll.ucWorldMapLongLatStat;
  s->gps_longlat_setting_data[1] = ll.ucWakeUpLongLatStat;
  s->gps_longlat_setting_data[2] = ll.ucGPS_LongLatRecvFlag;
  s->gps_longlat_setting_data[3] = ll.ucGPS_LongLatRecv_icon_Flag;
  s->gps_icon_ctrl[0] = ic.ucGPS_Recv_icon_disp_flag;
  s->gps_icon_ctrl[1] = ic.ucGPS_Recv_icon_disp_cnter;
}

void Gps_Info_SetPosition(gps_info* g, double lat, double lon) {
  auto text = [](double v, int deg_digits, char* disp, size_t dn, char* full, size_t fn, char* dir, char pos,
                 char neg) {
    const double a = std::fabs(v);
    int d = int(a);
    // Minutes are rounded to four decimals, e.g. 35.66402 gives d 35 and 0.66402 * 60 = 39.8412.
    double m = std::round((a - d) * 60 * 10000) / 10000;
    // Rounding can reach 60, e.g. 35.9999999 gives 59.999994, which rounds to 60.0000, so it rolls
    // over to 36 degrees and 0 minutes.
    if (m >= 60) {
      ++d;
      m = 0;
    }
    // Degrees are zero-padded to deg_digits, and minutes to width 7, so longitude 139.7426 becomes
    // "13944.5560" and 5.5 minutes prints as "05.5000".
    snprintf(disp, dn, "%0*d%07.4f", deg_digits, d, m);
    dir[0] = v < 0 ? neg : pos;
    dir[1] = '\0';
    // The full text "3539.8412,N" is the form that Gps_Moved reads back.
    snprintf(full, fn, "%s,%c", disp, dir[0]);
  };
  text(lat, 2, g->ucDispLatitude, sizeof g->ucDispLatitude, g->ucLatitude, sizeof g->ucLatitude,
       g->ucDispLatitude_Dir, 'N', 'S');
  text(lon, 3, g->ucDispLongitude, sizeof g->ucDispLongitude, g->ucLongitude, sizeof g->ucLongitude,
       g->ucDispLongitude_Dir, 'E', 'W');
}
