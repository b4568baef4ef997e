// The screens' matrices as data.  Each matrix is listed as its cells; cells
// not listed run Ind_Disp_Method_Reject and keep the sub-state.  The dense
// tables are built at compile time.
#include "ctrlmain/screens/ScreenMatrix.h"

#include <array>
#include <cstring>

namespace {

struct ScrCellDef {
  int16_t row, event;
  ScrAction act;
  int16_t next;
  uint32_t mode;
};

template <int R, int E, size_t N>
constexpr std::array<ScrCell, R * E> Build(const ScrCellDef (&defs)[N], const uint32_t (&row_mode)[R]) {
  std::array<ScrCell, R * E> m{};
  for (int r = 0; r < R; ++r)
    for (int e = 0; e < E; ++e) m[r * E + e] = ScrCell{int32_t(row_mode[r]), A_Ind_Disp_Method_Reject, SUBST_KEEP};
  for (const ScrCellDef& d : defs) {
    if (d.row < 0 || d.row >= R || d.event < 0 || d.event >= E) throw "cell out of range";
    m[d.row * E + d.event] = ScrCell{int32_t(d.mode), d.act, d.next};
  }
  return m;
}

// Ind_SpAn_Matrix: 12 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kSpAn_Matrix[] = {
    {0, 0, A_Ind_Dips_Method_SpAna_Single_Main_ModeMove, 1, 0x00010001},
    {0, 1, A_Ind_Disp_Method_SpAna_Single_Disp, 0, 0x00010000},
    {0, 2, A_Ind_Disp_Method_SpAna_Single_Disp, 0, 0x00010000},
    {0, 3, A_Ind_Dips_Method_SpAna_Single_Sub_ModeMove, 2, 0x00010100},
    {0, 4, A_Ind_Dips_Method_SpAna_Dual_Main_ModeMove, 4, 0x00010202},
    {0, 5, A_Ind_Dips_Method_SpAna_Window_Main_ModeMove, 8, 0x00010404},
    {0, 6, A_Ind_Disp_Method_SpAna_Single_Disp, 0, 0x00010000},
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {0, 8, A_Ind_Dips_Method_SpAna_Single_Scope, 0, 0x00010000},
    {1, 0, A_Ind_Disp_Method_SpAna_Single_Main_Marker, 1, 0x00010001},
    {1, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {1, 8, A_Ind_Dips_Method_SpAna_Single_Scope, 1, 0x00010001},
    {2, 0, A_Ind_Dips_Method_SpAna_Single_Sub_ModeMove, 3, 0x00010101},
    {2, 1, A_Ind_Disp_Method_SpAna_Single_Disp, 2, 0x00010100},
    {2, 2, A_Ind_Disp_Method_SpAna_Single_Disp, 2, 0x00010100},
    {2, 3, A_Ind_Dips_Method_SpAna_Single_Main_ModeMove, 0, 0x00010000},
    {2, 4, A_Ind_Dips_Method_SpAna_Dual_Sub_ModeMove, 6, 0x00010302},
    {2, 5, A_Ind_Dips_Method_SpAna_Window_Sub_ModeMove, 10, 0x00010504},
    {2, 6, A_Ind_Disp_Method_SpAna_Single_Disp, 2, 0x00010100},
    {2, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {2, 8, A_Ind_Dips_Method_SpAna_Single_Scope, 2, 0x00010100},
    {3, 0, A_Ind_Disp_Method_SpAna_Single_Sub_Marker, 3, 0x00010101},
    {3, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {3, 8, A_Ind_Dips_Method_SpAna_Single_Scope, 3, 0x00010101},
    {4, 0, A_Ind_Dips_Method_SpAna_Dual_Main_ModeMove, 5, 0x00010203},
    {4, 1, A_Ind_Disp_Method_SpAna_Dual_Disp, 4, 0x00010202},
    {4, 2, A_Ind_Disp_Method_SpAna_Dual_Disp, 4, 0x00010202},
    {4, 3, A_Ind_Dips_Method_SpAna_Dual_Sub_ModeMove, 6, 0x00010302},
    {4, 4, A_Ind_Dips_Method_SpAna_Single_Main_ModeMove, 0, 0x00010000},
    {4, 5, A_Ind_Disp_Method_SpAna_Dual_Main_StatusWin, 4, 0x00010202},
    {4, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {4, 8, A_Ind_Dips_Method_SpAna_Dual_Scope, 4, 0x00010202},
    {5, 0, A_Ind_Disp_Method_SpAna_Dual_Main_Marker, 5, 0x00010203},
    {5, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {5, 8, A_Ind_Dips_Method_SpAna_Dual_Scope, 5, 0x00010203},
    {6, 0, A_Ind_Dips_Method_SpAna_Dual_Sub_ModeMove, 7, 0x00010303},
    {6, 1, A_Ind_Disp_Method_SpAna_Dual_Disp, 6, 0x00010302},
    {6, 2, A_Ind_Disp_Method_SpAna_Dual_Disp, 6, 0x00010302},
    {6, 3, A_Ind_Dips_Method_SpAna_Dual_Main_ModeMove, 4, 0x00010202},
    {6, 4, A_Ind_Dips_Method_SpAna_Single_Sub_ModeMove, 2, 0x00010100},
    {6, 5, A_Ind_Disp_Method_SpAna_Dual_Sub_StatusWin, 6, 0x00010302},
    {6, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010302},
    {6, 8, A_Ind_Dips_Method_SpAna_Dual_Scope, 6, 0x00010302},
    {7, 0, A_Ind_Disp_Method_SpAna_Dual_Sub_Marker, 7, 0x00010303},
    {7, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {7, 8, A_Ind_Dips_Method_SpAna_Dual_Scope, 7, 0x00010303},
    {8, 0, A_Ind_Dips_Method_SpAna_Guid_Move, 9, 0x00010405},
    {8, 1, A_Ind_Disp_Method_SpAna_Window_Disp, 8, 0x00010404},
    {8, 2, A_Ind_Disp_Method_SpAna_Window_Disp, 8, 0x00010404},
    {8, 3, A_Ind_Dips_Method_SpAna_Window_Sub_ModeMove, 10, 0x00010504},
    {8, 5, A_Ind_Dips_Method_SpAna_Single_Main_ModeMove, 0, 0x00010000},
    {8, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010404},
    {8, 8, A_Ind_Dips_Method_SpAna_Window_Scope, 8, 0x00010404},
    {9, 0, A_Ind_Disp_Method_SpAna_Window_Main_Marker, 9, 0x00010405},
    {9, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {9, 8, A_Ind_Dips_Method_SpAna_Window_Scope, 9, 0x00010405},
    {10, 0, A_Ind_Dips_Method_SpAna_Guid_Move, 11, 0x00010505},
    {10, 1, A_Ind_Disp_Method_SpAna_Window_Disp, 10, 0x00010504},
    {10, 2, A_Ind_Disp_Method_SpAna_Window_Disp, 10, 0x00010504},
    {10, 3, A_Ind_Dips_Method_SpAna_Window_Main_ModeMove, 8, 0x00010404},
    {10, 5, A_Ind_Dips_Method_SpAna_Single_Sub_ModeMove, 2, 0x00010100},
    {10, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010504},
    {10, 8, A_Ind_Dips_Method_SpAna_Window_Scope, 10, 0x00010504},
    {11, 0, A_Ind_Disp_Method_SpAna_Window_Sub_Marker, 11, 0x00010505},
    {11, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {11, 8, A_Ind_Dips_Method_SpAna_Window_Scope, 11, 0x00010505},
};
// Ind_MainRx_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kMainRx_Matrix[] = {
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00C90000},
};
// Ind_SubRx_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kSubRx_Matrix[] = {
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x012D0000},
};
// Ind_MainDsp_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kMainDsp_Matrix[] = {
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x01910000},
};
// Ind_SubDsp_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kSubDsp_Matrix[] = {
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x01F50000},
};
// Ind_LogBook_Matrix: 13 sub-states x 11 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kLogBook_Matrix[] = {
    {0, 0, A_Ind_Dips_Method_LogBook_Func2_ModeMove, 1, 0x01F50001},
    {0, 1, A_Ind_Dips_Method_LogBook_Cursor_Down, 0, 0x01F50000},
    {0, 2, A_Ind_Dips_Method_LogBook_Cursor_Up, 0, 0x01F50000},
    {0, 3, A_Ind_Dips_Method_LogBook_Edit_ModeMove, 4, 0x01F50004},
    {0, 5, A_Ind_Dips_Method_LogBook_Enter_MapSelList, 0, 0x01F50000},
    {0, 6, A_Ind_Dips_Method_LogBook_File_ModeMove, 7, 0x01F50007},
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {0, 8, A_Ind_Dips_Method_LogBook_Scope, 0, 0x01F50000},
    {0, 9, A_Ind_Dips_Method_LogBook_DuplCheck_ModeMove, 2, 0x01F50002},
    {0, 10, A_Ind_Dips_Method_LogBook_PrefixSel_ModeMove, 3, 0x01F50003},  // was 2: follows its own mode word
    {1, 0, A_Ind_Dips_Method_LogBook_Func1_ModeMove, 0, 0x01F50000},
    {1, 3, A_Ind_Dips_Method_LogBook_Check_ModeMove, 12, 0x01F5000C},
    {1, 4, A_Ind_Dips_Method_LogBook_Summary_ModeMove, 11, 0x01F5000B},
    {1, 5, A_Ind_Dips_Method_LogBook_ConfigUser_FromFunc2_ModeMove, 5, 0x01F50005},
    {1, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {1, 8, A_Ind_Dips_Method_LogBook_Scope, 1, 0x01F50001},
    {2, 1, A_Ind_Dips_Method_LogBook_Cursor_Down, 2, 0x01F50002},
    {2, 2, A_Ind_Dips_Method_LogBook_Cursor_Up, 2, 0x01F50002},
    {2, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {2, 8, A_Ind_Dips_Method_LogBook_Scope, 2, 0x01F50002},
    {2, 9, A_Ind_Dips_Method_LogBook_Func1_ModeMove, 0, 0x01F50000},
    {3, 1, A_Ind_Dips_Method_LogBook_Cursor_Down, 3, 0x01F50003},
    {3, 2, A_Ind_Dips_Method_LogBook_Cursor_Up, 3, 0x01F50003},
    {3, 4, A_Ind_Dips_Method_LogBook_PrefixSel, 0, 0x01F50000},
    {3, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {3, 8, A_Ind_Dips_Method_LogBook_Scope, 3, 0x01F50003},
    {3, 9, A_Ind_Dips_Method_LogBook_Func1_ModeMove, 0, 0x01F50000},
    {3, 10, A_Ind_Dips_Method_LogBook_Func1_ModeMove, 0, 0x01F50000},
    {4, 3, A_Ind_Dips_Method_LogBook_Edit_Record, 0, 0x01F50000},
    {4, 4, A_Ind_Dips_Method_LogBook_Edit_UnRecord, 0, 0x01F50000},
    {4, 6, A_Ind_Dips_Method_LogBook_Func1_ModeMove, 0, 0x01F50000},
    {4, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {4, 8, A_Ind_Dips_Method_LogBook_Scope, 4, 0x01F50004},
    {5, 0, A_Ind_Dips_Method_LogBook_Cursor_Down, 5, 0x01F50005},
    {5, 1, A_Ind_Dips_Method_LogBook_Cursor_Up, 5, 0x01F50005},
    {5, 3, A_Ind_Dips_Method_LogBook_UserSel, 5, 0x01F50005},
    {5, 4, A_Ind_Dips_Method_LogBook_UserNameEdit, 5, 0x01F50005},
    {5, 5, A_Ind_Dips_Method_LogBook_ConfigSet_ModeMove, 6, 0x01F50006},
    {5, 6, A_Ind_Dips_Method_LogBook_Func2_ModeMove, 1, 0x01F50001},
    {5, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {5, 8, A_Ind_Dips_Method_LogBook_Scope, 5, 0x01F50005},
    {6, 4, A_Ind_Dips_Method_LogBook_Record, 6, 0x01F50006},
    {6, 5, A_Ind_Disp_Method_LogBook_Config_UnRecord, 6, 0x01F50006},
    {6, 6, A_Ind_Dips_Method_LogBook_ConfigUser_From_ConfigSetting_ModeMove, 5, 0x01F50005},
    {6, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {6, 8, A_Ind_Dips_Method_LogBook_Scope, 6, 0x01F50006},
    {7, 0, A_Ind_Dips_Method_LogBook_FileSelCurDuwn, 7, 0x01F50007},
    {7, 1, A_Ind_Dips_Method_LogBook_FileSelCurUp, 7, 0x01F50007},
    {7, 3, A_Ind_Dips_Method_LogBook_File, 7, 0x01F50007},
    {7, 4, A_Ind_Dips_Method_LogBook_LogFileExchangeLoadSave, 7, 0x01F50007},
    {7, 5, A_Ind_Dips_Method_LogBook_LogFileActSaveLoad, 7, 0x01F50007},
    {7, 6, A_Ind_Dips_Method_LogBook_Func1_ModeMove, 0, 0x01F50000},
    {7, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {7, 8, A_Ind_Dips_Method_LogBook_Scope, 7, 0x01F50007},
    {8, 0, A_Ind_Dips_Method_LogBook_Cursor_Down, 8, 0x01F50008},
    {8, 1, A_Ind_Dips_Method_LogBook_Cursor_Up, 8, 0x01F50008},
    {8, 2, A_Ind_Dips_Method_LogBook_Enter_MapSelList, 8, 0x01F50008},
    {8, 3, A_Ind_Dips_Method_LogBook_DataBaseEdit_ModeMove, 9, 0x01F50009},
    {8, 5, A_Ind_Dips_Method_LogBook_MapSel_ModeMove, 10, 0x01F5000A},
    {8, 6, A_Ind_Dips_Method_LogBook_Func1_ModeMove, 0, 0x01F50000},
    {8, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {8, 8, A_Ind_Dips_Method_LogBook_Scope, 8, 0x01F50008},
    {9, 0, A_Ind_Dips_Method_LogBook_Cursor_Down, 9, 0x01F50009},
    {9, 1, A_Ind_Dips_Method_LogBook_Cursor_Up, 9, 0x01F50009},
    {9, 2, A_Ind_Dips_Method_LogBook_DataBaseAdd, 9, 0x01F50009},
    {9, 3, A_Ind_Dips_Method_LogBook_DataBaseOverWrite, 9, 0x01F50009},
    {9, 4, A_Ind_Dips_Method_LogBook_Record, 9, 0x01F50009},
    {9, 5, A_Ind_Dips_Method_LogBook_DataBaseDEF, 9, 0x01F50009},
    {9, 6, A_Ind_Dips_Method_LogBook_Map_ModeMove, 8, 0x01F50008},
    {9, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {9, 8, A_Ind_Dips_Method_LogBook_Scope, 9, 0x01F50009},  // was 8: follows its own mode word
    {10, 0, A_Ind_Dips_Method_LogBook_Cursor_Down, 10, 0x01F5000A},
    {10, 1, A_Ind_Dips_Method_LogBook_Cursor_Up, 10, 0x01F5000A},
    {10, 4, A_Ind_Dips_Method_LogBook_MarkingSel, 10, 0x01F5000A},
    {10, 5, A_Ind_Dips_Method_LogBook_MarkingSel, 10, 0x01F5000A},
    {10, 6, A_Ind_Dips_Method_LogBook_Map_ModeMove, 8, 0x01F50008},
    {10, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {10, 8, A_Ind_Dips_Method_LogBook_Scope, 10, 0x01F5000A},
    {11, 1, A_Ind_Dips_Method_LogBook_Cursor_Left, 11, 0x01F5000B},
    {11, 2, A_Ind_Dips_Method_LogBook_Cursor_Right, 11, 0x01F5000B},
    {11, 3, A_Ind_Dips_Method_LogBook_Cursor_Down, 11, 0x01F5000B},
    {11, 4, A_Ind_Dips_Method_LogBook_Cursor_Up, 11, 0x01F5000B},
    {11, 5, A_Ind_Dips_Method_LogBook_SummaryRun, 11, 0x01F5000B},
    {11, 6, A_Ind_Dips_Method_LogBook_Func2_ModeMove, 1, 0x01F50001},
    {11, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {11, 8, A_Ind_Dips_Method_LogBook_Scope, 11, 0x01F5000B},
    {12, 0, A_Ind_Dips_Method_LogBook_Cursor_Down, 12, 0x01F5000C},
    {12, 1, A_Ind_Dips_Method_LogBook_Cursor_Up, 12, 0x01F5000C},
    {12, 2, A_Ind_Dips_Method_LogBook_Cursor_Left, 12, 0x01F5000C},
    {12, 3, A_Ind_Dips_Method_LogBook_Cursor_Right, 12, 0x01F5000C},
    {12, 4, A_Ind_Dips_Method_LogBook_ItemSel, 12, 0x01F5000C},
    {12, 5, A_Ind_Dips_Method_LogBook_RecordSel, 12, 0x01F5000C},
    {12, 6, A_Ind_Dips_Method_LogBook_Func2_ModeMove, 1, 0x01F50001},
    {12, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02590000},
    {12, 8, A_Ind_Dips_Method_LogBook_Scope, 12, 0x01F5000C},
};
// Ind_WorldMap_Matrix: 11 sub-states x 10 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kWorldMap_Matrix[] = {
    {0, 0, A_Ind_Disp_Method_WorldMap_Mode_Move, 6, 0x02590606},
    {0, 1, A_Ind_Disp_Method_WorldMap_Mode_Move, 7, 0x02590707},
    {0, 2, A_Ind_Disp_Method_WorldMap_Mode_Move, 2, 0x02590202},
    {0, 3, A_Ind_Disp_Method_WorldMap_Mode_Move, 1, 0x02590101},
    {0, 4, A_Ind_Disp_Method_WorldMap_Mode_Move, 8, 0x02590808},
    {0, 6, A_Ind_Disp_Method_WorldMap_SunLight, 0, 0x02590000},
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {0, 8, A_Ind_Disp_Method_WorldMap_Reject, 0, 0x02590000},
    {1, 0, A_Ind_Disp_Method_WorldMap_CurDown, 1, 0x02590101},
    {1, 1, A_Ind_Disp_Method_WorldMap_CurUp, 1, 0x02590101},
    {1, 3, A_Ind_Disp_Method_WorldMap_Del, 1, 0x02590101},
    {1, 4, A_Ind_Disp_Method_WorldMap_Up, 1, 0x02590101},
    {1, 5, A_Ind_Disp_Method_WorldMap_Down, 1, 0x02590101},
    {1, 6, A_Ind_Disp_Method_WorldMap_SetInfo_Mode, 9, 0x02590909},
    {1, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {1, 9, A_Ind_Disp_Method_WorldMap_Set, 0, 0x02590000},
    {2, 0, A_Ind_Disp_Method_WorldMap_CurDown, 2, 0x02590202},
    {2, 1, A_Ind_Disp_Method_WorldMap_CurUp, 2, 0x02590202},
    {2, 2, A_Ind_Disp_Method_WorldMap_CurLeft, 2, 0x02590202},
    {2, 3, A_Ind_Disp_Method_WorldMap_CurRight, 2, 0x02590202},
    {2, 6, A_Ind_Disp_Method_WorldMap_Country_Mode, 3, 0x02590303},
    {2, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {2, 9, A_Ind_Disp_Method_WorldMap_Return_Mode, 0, 0x02590000},
    {3, 0, A_Ind_Disp_Method_WorldMap_CurDown, 3, 0x02590303},
    {3, 1, A_Ind_Disp_Method_WorldMap_CurUp, 3, 0x02590303},
    {3, 2, A_Ind_Disp_Method_WorldMap_CurLeft, 3, 0x02590303},
    {3, 3, A_Ind_Disp_Method_WorldMap_CurRight, 3, 0x02590303},
    {3, 6, A_Ind_Disp_Method_WorldMap_County_Mode, 4, 0x02590404},
    {3, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {3, 8, A_Ind_Disp_Method_WorldMap_Reject, 3, 0x02590303},
    {3, 9, A_Ind_Disp_Method_WorldMap_Return_Mode, 2, 0x02590202},
    {4, 0, A_Ind_Disp_Method_WorldMap_CurDown, 4, 0x02590404},
    {4, 1, A_Ind_Disp_Method_WorldMap_CurUp, 4, 0x02590404},
    {4, 2, A_Ind_Disp_Method_WorldMap_CurLeft, 4, 0x02590404},
    {4, 3, A_Ind_Disp_Method_WorldMap_CurRight, 4, 0x02590404},
    {4, 6, A_Ind_Disp_Method_WorldMap_City_Mode, 5, 0x02590505},
    {4, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {4, 8, A_Ind_Disp_Method_WorldMap_Reject, 4, 0x02590404},
    {4, 9, A_Ind_Disp_Method_WorldMap_Return_Mode, 3, 0x02590303},
    {5, 0, A_Ind_Disp_Method_WorldMap_CurDown, 5, 0x02590505},
    {5, 1, A_Ind_Disp_Method_WorldMap_CurUp, 5, 0x02590505},
    {5, 2, A_Ind_Disp_Method_WorldMap_CurLeft, 5, 0x02590505},
    {5, 3, A_Ind_Disp_Method_WorldMap_CurRight, 5, 0x02590505},
    {5, 6, A_Ind_Disp_Method_WorldMap_SetInfo_Mode, 9, 0x02590909},
    {5, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {5, 8, A_Ind_Disp_Method_WorldMap_Reject, 5, 0x02590505},
    {5, 9, A_Ind_Disp_Method_WorldMap_Return_Mode, 4, 0x02590404},
    {6, 0, A_Ind_Disp_Method_WorldMap_CurDown, 6, 0x02590606},
    {6, 1, A_Ind_Disp_Method_WorldMap_CurUp, 6, 0x02590606},
    {6, 2, A_Ind_Disp_Method_WorldMap_CurLeft, 6, 0x02590606},
    {6, 3, A_Ind_Disp_Method_WorldMap_CurRight, 6, 0x02590606},
    {6, 5, A_Ind_Disp_Method_WorldMap_LongLatSetting_Mode, 10, 0x02590A0B},
    {6, 6, A_Ind_Disp_Method_WorldMap_Zone_Mode, 2, 0x02590202},
    {6, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {6, 9, A_Ind_Disp_Method_WorldMap_Set, 0, 0x02590000},
    {7, 0, A_Ind_Disp_Method_WorldMap_CurDown, 7, 0x02590707},
    {7, 1, A_Ind_Disp_Method_WorldMap_CurUp, 7, 0x02590707},
    {7, 2, A_Ind_Disp_Method_WorldMap_CurLeft, 7, 0x02590707},
    {7, 3, A_Ind_Disp_Method_WorldMap_CurRight, 7, 0x02590707},
    {7, 5, A_Ind_Disp_Method_WorldMap_SecAdj, 7, 0x02590707},
    {7, 6, A_Ind_Disp_Method_WorldMap_Select, 7, 0x02590707},
    {7, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {7, 9, A_Ind_Disp_Method_WorldMap_Set, 0, 0x02590000},
    {8, 0, A_Ind_Disp_Method_WorldMap_CurDown, 8, 0x02590808},
    {8, 1, A_Ind_Disp_Method_WorldMap_CurUp, 8, 0x02590808},
    {8, 2, A_Ind_Disp_Method_WorldMap_CurLeft, 8, 0x02590808},
    {8, 3, A_Ind_Disp_Method_WorldMap_CurRight, 8, 0x02590808},
    {8, 6, A_Ind_Disp_Method_WorldMap_Select, 8, 0x02590808},
    {8, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {8, 9, A_Ind_Disp_Method_WorldMap_Set, 0, 0x02590000},
    {9, 0, A_Ind_Disp_Method_WorldMap_CurDown, 9, 0x02590909},
    {9, 1, A_Ind_Disp_Method_WorldMap_CurUp, 9, 0x02590909},
    {9, 2, A_Ind_Disp_Method_WorldMap_CurLeft, 9, 0x02590909},
    {9, 3, A_Ind_Disp_Method_WorldMap_CurRight, 9, 0x02590909},
    {9, 6, A_Ind_Disp_Method_WorldMap_Select, 9, 0x02590909},
    {9, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {9, 8, A_Ind_Disp_Method_WorldMap_Reject, 9, 0x02590909},
    {9, 9, A_Ind_Disp_Method_WorldMap_Set, 0, 0x02590000},
    {10, 0, A_Ind_Disp_Method_WorldMap_CurDown, 10, 0x02590A0B},
    {10, 1, A_Ind_Disp_Method_WorldMap_CurUp, 10, 0x02590A0B},
    {10, 2, A_Ind_Disp_Method_WorldMap_CurLeft, 10, 0x02590A0B},
    {10, 3, A_Ind_Disp_Method_WorldMap_CurRight, 10, 0x02590A0B},
    {10, 5, A_Ind_Disp_Method_WorldMap_LongLatSetting_GPS_RUN, 10, 0x02590A0B},
    {10, 6, A_Ind_Disp_Method_WorldMap_Select, 10, 0x02590A0B},
    {10, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
    {10, 8, A_Ind_Disp_Method_WorldMap_Reject, 10, 0x02590A0B},
    {10, 9, A_Ind_Disp_Method_WorldMap_Return_Mode, 0, 0x02590000},
};
// Ind_Menu_Matrix: 3 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kMenu_Matrix[] = {
    {0, 1, A_Ind_Dips_Method_Menu_Load_ModeMove, 1, 0x02BD0001},
    {0, 2, A_Ind_Dips_Method_Menu_Save_ModeMove, 2, 0x02BD0002},
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x03210000},
    {0, 8, A_Ind_Dips_Method_Menu_Scope, 0, 0x02BD0000},
    {1, 1, A_Ind_Dips_Method_Menu_List_ModeMove, 0, 0x02BD0000},
    {1, 2, A_Ind_Dips_Method_Menu_Load, 1, 0x02BD0001},
    {1, 5, A_Ind_Dips_Method_Menu_FileSelCurDuwn, 1, 0x02BD0001},
    {1, 6, A_Ind_Dips_Method_Menu_FileSelCurUp, 1, 0x02BD0001},
    {1, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02BD0001},
    {1, 8, A_Ind_Dips_Method_Menu_Scope, 1, 0x02BD0001},
    {2, 1, A_Ind_Dips_Method_Menu_List_ModeMove, 0, 0x02BD0000},
    {2, 2, A_Ind_Dips_Method_Menu_Save, 2, 0x02BD0002},
    {2, 3, A_Ind_Dips_Method_Menu_File, 2, 0x02BD0002},
    {2, 5, A_Ind_Dips_Method_Menu_FileSelCurDuwn, 2, 0x02BD0002},
    {2, 6, A_Ind_Dips_Method_Menu_FileSelCurUp, 2, 0x02BD0002},
    {2, 7, A_Ind_Disp_Method_Display_Key, 99, 0x02BD0002},
    {2, 8, A_Ind_Dips_Method_Menu_Scope, 2, 0x02BD0002},
};
// Ind_Memory_Matrix: 3 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kMemory_Matrix[] = {
    {0, 1, A_Ind_Dips_Method_MemCh_Load_ModeMove, 1, 0x03210001},
    {0, 2, A_Ind_Dips_Method_MemCh_Save_ModeMove, 2, 0x03210002},
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x03210000},
    {0, 8, A_Ind_Dips_Method_MemCh_Scope, 0, 0x03210000},
    {1, 1, A_Ind_Dips_Method_MemCh_List_ModeMove, 0, 0x03210000},
    {1, 2, A_Ind_Dips_Method_MemCh_Load, 1, 0x03210001},
    {1, 5, A_Ind_Dips_Method_MemCh_FileSelCurDuwn, 1, 0x03210001},
    {1, 6, A_Ind_Dips_Method_MemCh_FileSelCurUp, 1, 0x03210001},
    {1, 7, A_Ind_Disp_Method_Display_Key, 99, 0x03210001},
    {1, 8, A_Ind_Dips_Method_MemCh_Scope, 1, 0x03210001},
    {2, 1, A_Ind_Dips_Method_MemCh_List_ModeMove, 0, 0x03210000},
    {2, 2, A_Ind_Dips_Method_MemCh_Save, 2, 0x03210002},
    {2, 3, A_Ind_Dips_Method_MemCh_File, 2, 0x03210002},
    {2, 5, A_Ind_Dips_Method_MemCh_FileSelCurDuwn, 2, 0x03210002},
    {2, 6, A_Ind_Dips_Method_MemCh_FileSelCurUp, 2, 0x03210002},
    {2, 7, A_Ind_Disp_Method_Display_Key, 99, 0x03210002},
    {2, 8, A_Ind_Dips_Method_MemCh_Scope, 2, 0x03210002},
};
// Ind_Lotate_Matrix: 3 sub-states x 10 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kLotate_Matrix[] = {
    {0, 0, A_Ind_Disp_Method_WorldMap_Zone_Move, 2, 0x02590202},
    {0, 1, A_Ind_Disp_Method_Rotate_Data_Disp, 0, 0x03850000},
    {0, 2, A_Ind_Disp_Method_Rotate_Data_Disp, 0, 0x03850000},
    {0, 3, A_Ind_Disp_Method_Rotate_Mode_Move, 1, 0x03850001},
    {0, 4, A_Ind_Disp_Method_Rotate_Data_Disp, 0, 0x03850000},
    {0, 5, A_Ind_Disp_Method_Rotate_Data_Disp, 0, 0x03850000},
    {0, 6, A_Ind_Disp_Method_Rotate_Data_Disp, 0, 0x03850000},
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x03210000},
    {0, 8, A_Ind_Disp_Method_Rotate_Scope, 0, 0x03850000},
    {0, 9, A_Ind_Disp_Method_Rotate_Mode_Move, 0, 0x03850000},
    {1, 1, A_Ind_Disp_Method_Rotate_Data_Disp, 1, 0x03850001},
    {1, 2, A_Ind_Disp_Method_Rotate_Data_Disp, 1, 0x03850001},
    {1, 3, A_Ind_Disp_Method_Rotate_Mode_Move, 2, 0x03850002},
    {1, 4, A_Ind_Disp_Method_Rotate_Data_Disp, 1, 0x03850001},
    {1, 6, A_Ind_Disp_Method_Rotate_Data_Disp, 1, 0x03850001},
    {1, 7, A_Ind_Disp_Method_Display_Key, 99, 0x03210000},
    {1, 8, A_Ind_Disp_Method_Rotate_Scope, 1, 0x03850001},
    {1, 9, A_Ind_Disp_Method_Rotate_Mode_Move, 1, 0x03850001},
    {2, 1, A_Ind_Disp_Method_Rotate_Data_Disp, 2, 0x03850002},
    {2, 2, A_Ind_Disp_Method_Rotate_Data_Disp, 2, 0x03850002},
    {2, 3, A_Ind_Disp_Method_Rotate_Mode_Move, 0, 0x03850000},
    {2, 4, A_Ind_Disp_Method_Rotate_Data_Disp, 2, 0x03850002},
    {2, 5, A_Ind_Disp_Method_Rotate_Edit_Mw, 2, 0x03850002},
    {2, 6, A_Ind_Disp_Method_Rotate_Data_Disp, 2, 0x03850002},
    {2, 7, A_Ind_Disp_Method_Display_Key, 99, 0x03210000},
    {2, 8, A_Ind_Disp_Method_Rotate_Scope, 2, 0x03850002},
    {2, 9, A_Ind_Disp_Method_Rotate_Mode_Move, 2, 0x03850002},
};
// Ind_Temp_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kTemp_Matrix[] = {
    {0, 0, A_Ind_Disp_Method_TempSwr_Disp, 0, 0x03E90000},
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x03850000},
    {0, 8, A_Ind_Disp_Method_TempSwr_Scope, 0, 0x03E90000},
};
// Ind_SendOp_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kSendOp_Matrix[] = {
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x04B10000},
};
// Ind_Ibp_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kIbp_Matrix[] = {
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x05150000},
};
// Ind_MemoryCard_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kMemoryCard_Matrix[] = {
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x05790000},
};
// Ind_Remote_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kRemote_Matrix[] = {
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x00010000},
};
// Ind_Af_Matrix: 2 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kAf_Matrix[] = {
    {0, 1, A_Ind_Disp_Method_Af_Mode, 0, 0x05DD0000},
    {0, 2, A_Ind_Disp_Method_Af_Source, 0, 0x05DD0000},
    {0, 3, A_Ind_Disp_Method_Af_Att, 0, 0x05DD0000},
    {0, 5, A_Ind_Disp_Method_Af_Level, 0, 0x05DD0000},
    {0, 6, A_Ind_Disp_Method_Af_Sweep, 0, 0x05DD0000},
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x01F50000},
    {0, 8, A_Ind_Disp_Method_Af_Scope, 0, 0x05DD0000},
};
// Ind_CWT_Matrix: 1 sub-states x 9 events.
// sub-state, event, action, next sub-state, mode word
constexpr ScrCellDef kCWT_Matrix[] = {
    {0, 7, A_Ind_Disp_Method_Display_Key, 99, 0x06A50000},
    {0, 8, A_Ind_Dips_Method_CWT_Scope, 0, 0x06A50000},
};

// Mode word of each row (what the reject cells report).
constexpr uint32_t kSpAnRows[12] = {0x00010000, 0x00010001, 0x00010100, 0x00010101,
                                    0x00010202, 0x00010203, 0x00010302, 0x00010303,
                                    0x00010404, 0x00010405, 0x00010504, 0x00010505};
constexpr uint32_t kLogBookRows[13] = {0x01F50000, 0x01F50001, 0x01F50002, 0x01F50003, 0x01F50004,
                                       0x01F50005, 0x01F50006, 0x01F50007, 0x01F50008, 0x01F50009,
                                       0x01F5000A, 0x01F5000B, 0x01F5000C};
constexpr uint32_t kWorldMapRows[11] = {0x02590000, 0x02590101, 0x02590202, 0x02590303,
                                        0x02590404, 0x02590505, 0x02590606, 0x02590707,
                                        0x02590808, 0x02590909, 0x02590A0B};
constexpr uint32_t kMenuRows[3] = {0x02BD0000, 0x02BD0001, 0x02BD0002};
constexpr uint32_t kMemoryRows[3] = {0x03210000, 0x03210001, 0x03210002};
constexpr uint32_t kLotateRows[3] = {0x03850000, 0x03850001, 0x03850002};
constexpr uint32_t kAfRows[2] = {0x05DD0000, 0x05DD0000};
constexpr uint32_t kMainRxRows[1] = {0x00650000};
constexpr uint32_t kSubRxRows[1] = {0x00C90000};
constexpr uint32_t kMainDspRows[1] = {0x012D0000};
constexpr uint32_t kSubDspRows[1] = {0x01910000};
constexpr uint32_t kTempRows[1] = {0x03E90000};
constexpr uint32_t kSendOpRows[1] = {0x044D0000};
constexpr uint32_t kIbpRows[1] = {0x04B10000};
constexpr uint32_t kMemoryCardRows[1] = {0x05150000};
constexpr uint32_t kRemoteRows[1] = {0x05790000};
constexpr uint32_t kCWTRows[1] = {0x06A50000};

constexpr auto Ind_SpAn_Matrix = Build<12, 9>(kSpAn_Matrix, kSpAnRows);
constexpr auto Ind_MainRx_Matrix = Build<1, 9>(kMainRx_Matrix, kMainRxRows);
constexpr auto Ind_SubRx_Matrix = Build<1, 9>(kSubRx_Matrix, kSubRxRows);
constexpr auto Ind_MainDsp_Matrix = Build<1, 9>(kMainDsp_Matrix, kMainDspRows);
constexpr auto Ind_SubDsp_Matrix = Build<1, 9>(kSubDsp_Matrix, kSubDspRows);
constexpr auto Ind_LogBook_Matrix = Build<13, 11>(kLogBook_Matrix, kLogBookRows);
constexpr auto Ind_WorldMap_Matrix = Build<11, 10>(kWorldMap_Matrix, kWorldMapRows);
constexpr auto Ind_Menu_Matrix = Build<3, 9>(kMenu_Matrix, kMenuRows);
constexpr auto Ind_Memory_Matrix = Build<3, 9>(kMemory_Matrix, kMemoryRows);
constexpr auto Ind_Lotate_Matrix = Build<3, 10>(kLotate_Matrix, kLotateRows);
constexpr auto Ind_Temp_Matrix = Build<1, 9>(kTemp_Matrix, kTempRows);
constexpr auto Ind_SendOp_Matrix = Build<1, 9>(kSendOp_Matrix, kSendOpRows);
constexpr auto Ind_Ibp_Matrix = Build<1, 9>(kIbp_Matrix, kIbpRows);
constexpr auto Ind_MemoryCard_Matrix = Build<1, 9>(kMemoryCard_Matrix, kMemoryCardRows);
constexpr auto Ind_Remote_Matrix = Build<1, 9>(kRemote_Matrix, kRemoteRows);
constexpr auto Ind_Af_Matrix = Build<2, 9>(kAf_Matrix, kAfRows);
constexpr auto Ind_CWT_Matrix = Build<1, 9>(kCWT_Matrix, kCWTRows);

#define MX(m, r, e) #m, m.data(), r, e

}  // namespace

const ScreenInfo kScreens[] = {
    {SCR_SCOPE, MX(Ind_SpAn_Matrix, 12, 9), AREAS_B_C},
    {SCR_MAINRX, MX(Ind_MainRx_Matrix, 1, 9), AREAS_B_C},
    {SCR_SUBRX, MX(Ind_SubRx_Matrix, 1, 9), AREAS_B_C},
    {SCR_MAINDSP, MX(Ind_MainDsp_Matrix, 1, 9), AREAS_B_C},
    {SCR_SUBDSP, MX(Ind_SubDsp_Matrix, 1, 9), AREAS_B_C},
    {SCR_LOGBOOK, MX(Ind_LogBook_Matrix, 13, 11), AREAS_B_C},
    {SCR_WORLDMAP, MX(Ind_WorldMap_Matrix, 11, 10), AREAS_B_C},
    {SCR_MENU, MX(Ind_Menu_Matrix, 3, 9), AREAS_B_C},
    {SCR_MEMCH, MX(Ind_Memory_Matrix, 3, 9), AREAS_BC},
    {SCR_ROTATOR, MX(Ind_Lotate_Matrix, 3, 10), AREAS_B_C},
    {SCR_TEMPSWR, MX(Ind_Temp_Matrix, 1, 9), AREAS_B_C},
    {SCR_SENDOP, MX(Ind_SendOp_Matrix, 1, 9), AREAS_B_C},
    {SCR_IBP, MX(Ind_Ibp_Matrix, 1, 9), AREAS_B_C},
    {SCR_MEMCARD, MX(Ind_MemoryCard_Matrix, 1, 9), AREAS_B_C},
    {SCR_REMOTE, MX(Ind_Remote_Matrix, 1, 9), AREAS_B_C},
    {SCR_AFSCOPE, MX(Ind_Af_Matrix, 2, 9), AREAS_B_C},
    {SCR_CWT, MX(Ind_CWT_Matrix, 1, 9), AREAS_B_C},
    {SCR_LOGO, "none", nullptr, 0, 0, AREAS_FULL},
};
const int kScreenCount = int(sizeof kScreens / sizeof kScreens[0]);
static_assert(uint32_t(SCR_IBP) == uint32_t(SCR_BEACON));

const ScreenInfo* Screen_Find(uint32_t screen) {
  for (const ScreenInfo& s : kScreens)
    if (s.screen == screen) return &s;
  return nullptr;
}

bool Screen_Cell(uint32_t screen, int sub_state, int event, ScrCell* out) {
  *out = ScrCell{0, A_Ind_Disp_Method_Reject, SUBST_KEEP};
  const ScreenInfo* s = Screen_Find(screen);
  if (!s || !s->cells) return false;
  if (sub_state < 0 || sub_state >= s->rows || event < 0 || event >= s->events) return false;
  *out = s->cells[sub_state * s->events + event];
  return true;
}

int16_t Screen_Derive_State(uint32_t mode) {
  const uint32_t sub = Screen_Sub(mode), page = Mode_Page(mode);
  switch (Screen_No(mode)) {
    case SCR_SCOPE: {
      if (sub > 5) return 0;
      const int16_t base = int16_t(2 * sub);
      return page == 2 * (sub / 2) + 1 ? int16_t(base + 1) : base;  // marker page 1, 3 or 5
    }
    case SCR_LOGBOOK: return page <= 12 ? int16_t(page) : 0;
    case SCR_WORLDMAP: return sub <= 10 ? int16_t(sub) : 0;
    case SCR_MENU:
    case SCR_MEMCH:
    case SCR_ROTATOR: return page <= 2 ? int16_t(page) : 0;
    default: return 0;
  }
}

ScrAreas Screen_Areas(uint32_t mode) {
  if (Mode_IsDual(mode)) return AREAS_BC;
  if (Screen_No(mode) == SCR_ROTATOR && Screen_Sub(mode) == 1) return AREAS_BC;
  const ScreenInfo* s = Screen_Find(Screen_No(mode));
  return s ? s->areas : AREAS_NONE;
}

// ---- action names ----
namespace {
struct ActInfo {
  const char* name;
  ScrActKind kind;
};
constexpr ActInfo kActs[] = {
#define SCR_ACTION(name, kind) {#name, KIND_##kind},
#include "ctrlmain/screens/ScreenActions.def"
#undef SCR_ACTION
};
static_assert(sizeof kActs / sizeof kActs[0] == SCR_ACTIONS);
}  // namespace

const char* Scr_Action_Name(ScrAction a) { return a < SCR_ACTIONS ? kActs[a].name : "?"; }
ScrActKind Scr_Action_Kind(ScrAction a) { return a < SCR_ACTIONS ? kActs[a].kind : KIND_REJECT; }
ScrAction Scr_Action_ByName(const char* name) {
  for (int i = 0; i < SCR_ACTIONS; ++i)
    if (strcmp(kActs[i].name, name) == 0) return ScrAction(i);
  return SCR_ACTIONS;
}
