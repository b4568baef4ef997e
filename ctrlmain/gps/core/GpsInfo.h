// The GPS records kept with the user system settings: the last position as
// text, the position permission and icon bytes.  Packed, copied field by
// field into and out of the raw sections of user_system_tbl.
#pragma once
#include <cstdint>

#include "common/Packed.h"
#include "common/System_File.h"

SIDECAR_PACKED_BEGIN
struct gps_info {
  char ucDispLatitude_Dir[2];   // "N" / "S"
  char ucDispLatitude[72];      // "3539.8412"
  char ucLatitude[72];          // "3539.8412,N"
  char ucDispLongitude_Dir[2];  // "E" / "W"
  char ucDispLongitude[72];     // "13944.5567"
  char ucLongitude[72];         // "13944.5567,E"
  char ucUTC[72];               // "123519" of the last accepted position
};
struct gps_longlat_setting_data {
  uint8_t ucWorldMapLongLatStat;
  uint8_t ucWakeUpLongLatStat;
  uint8_t ucGPS_LongLatRecvFlag;        // 0: positions from the GPS are taken, 1: not
  uint8_t ucGPS_LongLatRecv_icon_Flag;  // 1: a position was taken (icon)
};
struct gps_icon_ctrl {
  uint8_t ucGPS_Recv_icon_disp_flag;
  uint8_t ucGPS_Recv_icon_disp_cnter;
};
SIDECAR_PACKED_END
static_assert(sizeof(gps_info) == 364);
SIDECAR_OFFSET(gps_info, ucDispLatitude, 2);
SIDECAR_OFFSET(gps_info, ucLatitude, 74);
SIDECAR_OFFSET(gps_info, ucDispLongitude_Dir, 146);
SIDECAR_OFFSET(gps_info, ucDispLongitude, 148);
SIDECAR_OFFSET(gps_info, ucLongitude, 220);
SIDECAR_OFFSET(gps_info, ucUTC, 292);
static_assert(sizeof(gps_longlat_setting_data) == 4);
static_assert(sizeof(gps_icon_ctrl) == 2);
static_assert(sizeof(gps_info) == sizeof(system_set_tbl::Gps_Info));
static_assert(sizeof(gps_longlat_setting_data) == sizeof(system_set_tbl::gps_longlat_setting_data));
static_assert(sizeof(gps_icon_ctrl) == sizeof(system_set_tbl::gps_icon_ctrl));

// The position texts of a station set by hand (the world map's own station):
// degrees and minutes "ddmm.mmmm" / "dddmm.mmmm", with ",N" and the like.
void Gps_Info_SetPosition(gps_info* g, double lat, double lon);

// Field-by-field copies between the records and the settings' raw sections.
// Texts read from a file are terminated in their last byte.
void Gps_Info_FromSettings(const system_set_tbl& s, gps_info* g, gps_longlat_setting_data* ll,
                           gps_icon_ctrl* ic);
void Gps_Info_ToSettings(const gps_info& g, const gps_longlat_setting_data& ll, const gps_icon_ctrl& ic,
                         system_set_tbl* s);
