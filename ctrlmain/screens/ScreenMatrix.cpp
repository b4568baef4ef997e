// The screens' matrices in the one state-table form (common/StateTable.h):
// one dense, immutable table of {action, next sub-state} cells per screen,
// rows are sub-states and columns the screen events (ScreenMatrix.h).  Next
// sub-state DV (99) derives the sub-state from the new mode word after a
// screen change; KP keeps the sub-state.  Beside each table, the mode word of
// every row and the screen the change key (event 7) falls back to when the
// command names none.
#include "ctrlmain/screens/ScreenMatrix.h"

#include <cstring>

#include "ctrlmain/screens/ScreenDispatch.h"

// The band scope's rules (ScopeViews.cpp).
extern const ScreenRules kScopeRules;

namespace {

static_assert(SCR_ACTIONS <= 256, "a cell keeps its action in one byte");

// Every named action, in ScrAction order; each runs the work of its kind.
constexpr st_action<ScrStep> kScrActions[SCR_ACTIONS] = {
#define SCR_ACTION(name, kind) {#name, Scr_Kind_##kind, 0},
#include "ctrlmain/screens/ScreenActions.def"
#undef SCR_ACTION
};
constexpr st_guard<ScrStep> kScrGuards[] = {{"none", nullptr}};
constexpr int16_t kScrFinals[] = {SUBST_DERIVE};

constexpr uint8_t RJ = A_Ind_Disp_Method_Reject;
constexpr uint8_t DK = A_Ind_Disp_Method_Display_Key;
constexpr int16_t KP = SUBST_KEEP;
constexpr int16_t DV = SUBST_DERIVE;
static_assert(RJ == ST_ACT_REJECT && KP == ST_KEEP);

// ---- Ind_SpAn_Matrix: band scope, 12 sub-states x 9 events ----
namespace span {
constexpr uint8_t Dual_Main_ModeMove = A_Ind_Dips_Method_SpAna_Dual_Main_ModeMove;
constexpr uint8_t Dual_Scope = A_Ind_Dips_Method_SpAna_Dual_Scope;
constexpr uint8_t Dual_Sub_ModeMove = A_Ind_Dips_Method_SpAna_Dual_Sub_ModeMove;
constexpr uint8_t Guid_Move = A_Ind_Dips_Method_SpAna_Guid_Move;
constexpr uint8_t Single_Main_ModeMove = A_Ind_Dips_Method_SpAna_Single_Main_ModeMove;
constexpr uint8_t Single_Scope = A_Ind_Dips_Method_SpAna_Single_Scope;
constexpr uint8_t Single_Sub_ModeMove = A_Ind_Dips_Method_SpAna_Single_Sub_ModeMove;
constexpr uint8_t Window_Main_ModeMove = A_Ind_Dips_Method_SpAna_Window_Main_ModeMove;
constexpr uint8_t Window_Scope = A_Ind_Dips_Method_SpAna_Window_Scope;
constexpr uint8_t Window_Sub_ModeMove = A_Ind_Dips_Method_SpAna_Window_Sub_ModeMove;
constexpr uint8_t Dual_Disp = A_Ind_Disp_Method_SpAna_Dual_Disp;
constexpr uint8_t Dual_Main_Marker = A_Ind_Disp_Method_SpAna_Dual_Main_Marker;
constexpr uint8_t Dual_Main_StatusWin = A_Ind_Disp_Method_SpAna_Dual_Main_StatusWin;
constexpr uint8_t Dual_Sub_Marker = A_Ind_Disp_Method_SpAna_Dual_Sub_Marker;
constexpr uint8_t Dual_Sub_StatusWin = A_Ind_Disp_Method_SpAna_Dual_Sub_StatusWin;
constexpr uint8_t Single_Disp = A_Ind_Disp_Method_SpAna_Single_Disp;
constexpr uint8_t Single_Main_Marker = A_Ind_Disp_Method_SpAna_Single_Main_Marker;
constexpr uint8_t Single_Sub_Marker = A_Ind_Disp_Method_SpAna_Single_Sub_Marker;
constexpr uint8_t Window_Disp = A_Ind_Disp_Method_SpAna_Window_Disp;
constexpr uint8_t Window_Main_Marker = A_Ind_Disp_Method_SpAna_Window_Main_Marker;
constexpr uint8_t Window_Sub_Marker = A_Ind_Disp_Method_SpAna_Window_Sub_Marker;
constexpr st_cell Ind_SpAn_Matrix[12][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x00010000 */ {
        /*0*/ {Single_Main_ModeMove, 1}, /*1*/ {Single_Disp, 0}, /*2*/ {Single_Disp, 0},
        /*3*/ {Single_Sub_ModeMove, 2}, /*4*/ {Dual_Main_ModeMove, 4}, /*5*/ {Window_Main_ModeMove, 8},
        /*6*/ {Single_Disp, 0}, /*7*/ {DK, DV}, /*8*/ {Single_Scope, 0}
    },
    /*  1 0x00010001 */ {
        /*0*/ {Single_Main_Marker, 1}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Single_Scope, 1}
    },
    /*  2 0x00010100 */ {
        /*0*/ {Single_Sub_ModeMove, 3}, /*1*/ {Single_Disp, 2}, /*2*/ {Single_Disp, 2},
        /*3*/ {Single_Main_ModeMove, 0}, /*4*/ {Dual_Sub_ModeMove, 6}, /*5*/ {Window_Sub_ModeMove, 10},
        /*6*/ {Single_Disp, 2}, /*7*/ {DK, DV}, /*8*/ {Single_Scope, 2}
    },
    /*  3 0x00010101 */ {
        /*0*/ {Single_Sub_Marker, 3}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Single_Scope, 3}
    },
    /*  4 0x00010202 */ {
        /*0*/ {Dual_Main_ModeMove, 5}, /*1*/ {Dual_Disp, 4}, /*2*/ {Dual_Disp, 4},
        /*3*/ {Dual_Sub_ModeMove, 6}, /*4*/ {Single_Main_ModeMove, 0}, /*5*/ {Dual_Main_StatusWin, 4},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Dual_Scope, 4}
    },
    /*  5 0x00010203 */ {
        /*0*/ {Dual_Main_Marker, 5}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Dual_Scope, 5}
    },
    /*  6 0x00010302 */ {
        /*0*/ {Dual_Sub_ModeMove, 7}, /*1*/ {Dual_Disp, 6}, /*2*/ {Dual_Disp, 6},
        /*3*/ {Dual_Main_ModeMove, 4}, /*4*/ {Single_Sub_ModeMove, 2}, /*5*/ {Dual_Sub_StatusWin, 6},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Dual_Scope, 6}
    },
    /*  7 0x00010303 */ {
        /*0*/ {Dual_Sub_Marker, 7}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Dual_Scope, 7}
    },
    /*  8 0x00010404 */ {
        /*0*/ {Guid_Move, 9}, /*1*/ {Window_Disp, 8}, /*2*/ {Window_Disp, 8},
        /*3*/ {Window_Sub_ModeMove, 10}, /*4*/ {RJ, KP}, /*5*/ {Single_Main_ModeMove, 0}, /*6*/ {RJ, KP},
        /*7*/ {DK, DV}, /*8*/ {Window_Scope, 8}
    },
    /*  9 0x00010405 */ {
        /*0*/ {Window_Main_Marker, 9}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Window_Scope, 9}
    },
    /* 10 0x00010504 */ {
        /*0*/ {Guid_Move, 11}, /*1*/ {Window_Disp, 10}, /*2*/ {Window_Disp, 10},
        /*3*/ {Window_Main_ModeMove, 8}, /*4*/ {RJ, KP}, /*5*/ {Single_Sub_ModeMove, 2}, /*6*/ {RJ, KP},
        /*7*/ {DK, DV}, /*8*/ {Window_Scope, 10}
    },
    /* 11 0x00010505 */ {
        /*0*/ {Window_Sub_Marker, 11}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Window_Scope, 11}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[12] = {{0x00010000, 0x00010000}, {0x00010001, 0x00010000}, {0x00010100, 0x00010000}, {0x00010101, 0x00010000}, {0x00010202, 0x00010000}, {0x00010203, 0x00010000}, {0x00010302, 0x00010302}, {0x00010303, 0x00010000}, {0x00010404, 0x00010404}, {0x00010405, 0x00010000}, {0x00010504, 0x00010504}, {0x00010505, 0x00010000}};
constexpr st_table<ScrStep> Table("Ind_SpAn_Matrix", Ind_SpAn_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace span

// ---- Ind_MainRx_Matrix: main receiver, 1 sub-state x 9 events ----
namespace mainrx {
constexpr st_cell Ind_MainRx_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x00650000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x00650000, 0x00C90000}};
constexpr st_table<ScrStep> Table("Ind_MainRx_Matrix", Ind_MainRx_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace mainrx

// ---- Ind_SubRx_Matrix: sub receiver, 1 sub-state x 9 events ----
namespace subrx {
constexpr st_cell Ind_SubRx_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x00C90000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x00C90000, 0x012D0000}};
constexpr st_table<ScrStep> Table("Ind_SubRx_Matrix", Ind_SubRx_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace subrx

// ---- Ind_MainDsp_Matrix: main DSP, 1 sub-state x 9 events ----
namespace maindsp {
constexpr st_cell Ind_MainDsp_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x012D0000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x012D0000, 0x01910000}};
constexpr st_table<ScrStep> Table("Ind_MainDsp_Matrix", Ind_MainDsp_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace maindsp

// ---- Ind_SubDsp_Matrix: sub DSP, 1 sub-state x 9 events ----
namespace subdsp {
constexpr st_cell Ind_SubDsp_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x01910000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x01910000, 0x01F50000}};
constexpr st_table<ScrStep> Table("Ind_SubDsp_Matrix", Ind_SubDsp_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace subdsp

// ---- Ind_LogBook_Matrix: logbook, 13 sub-states x 11 events ----
namespace logbook {
constexpr uint8_t Check_ModeMove = A_Ind_Dips_Method_LogBook_Check_ModeMove;
constexpr uint8_t ConfigSet_ModeMove = A_Ind_Dips_Method_LogBook_ConfigSet_ModeMove;
constexpr uint8_t ConfigUser_FromFunc2_ModeMove = A_Ind_Dips_Method_LogBook_ConfigUser_FromFunc2_ModeMove;
constexpr uint8_t ConfigUser_From_ConfigSetting_ModeMove = A_Ind_Dips_Method_LogBook_ConfigUser_From_ConfigSetting_ModeMove;
constexpr uint8_t Cursor_Down = A_Ind_Dips_Method_LogBook_Cursor_Down;
constexpr uint8_t Cursor_Left = A_Ind_Dips_Method_LogBook_Cursor_Left;
constexpr uint8_t Cursor_Right = A_Ind_Dips_Method_LogBook_Cursor_Right;
constexpr uint8_t Cursor_Up = A_Ind_Dips_Method_LogBook_Cursor_Up;
constexpr uint8_t DataBaseAdd = A_Ind_Dips_Method_LogBook_DataBaseAdd;
constexpr uint8_t DataBaseDEF = A_Ind_Dips_Method_LogBook_DataBaseDEF;
constexpr uint8_t DataBaseEdit_ModeMove = A_Ind_Dips_Method_LogBook_DataBaseEdit_ModeMove;
constexpr uint8_t DataBaseOverWrite = A_Ind_Dips_Method_LogBook_DataBaseOverWrite;
constexpr uint8_t DuplCheck_ModeMove = A_Ind_Dips_Method_LogBook_DuplCheck_ModeMove;
constexpr uint8_t Edit_ModeMove = A_Ind_Dips_Method_LogBook_Edit_ModeMove;
constexpr uint8_t Edit_Record = A_Ind_Dips_Method_LogBook_Edit_Record;
constexpr uint8_t Edit_UnRecord = A_Ind_Dips_Method_LogBook_Edit_UnRecord;
constexpr uint8_t Enter_MapSelList = A_Ind_Dips_Method_LogBook_Enter_MapSelList;
constexpr uint8_t File = A_Ind_Dips_Method_LogBook_File;
constexpr uint8_t FileSelCurDuwn = A_Ind_Dips_Method_LogBook_FileSelCurDuwn;
constexpr uint8_t FileSelCurUp = A_Ind_Dips_Method_LogBook_FileSelCurUp;
constexpr uint8_t File_ModeMove = A_Ind_Dips_Method_LogBook_File_ModeMove;
constexpr uint8_t Func1_ModeMove = A_Ind_Dips_Method_LogBook_Func1_ModeMove;
constexpr uint8_t Func2_ModeMove = A_Ind_Dips_Method_LogBook_Func2_ModeMove;
constexpr uint8_t ItemSel = A_Ind_Dips_Method_LogBook_ItemSel;
constexpr uint8_t LogFileActSaveLoad = A_Ind_Dips_Method_LogBook_LogFileActSaveLoad;
constexpr uint8_t LogFileExchangeLoadSave = A_Ind_Dips_Method_LogBook_LogFileExchangeLoadSave;
constexpr uint8_t MapSel_ModeMove = A_Ind_Dips_Method_LogBook_MapSel_ModeMove;
constexpr uint8_t Map_ModeMove = A_Ind_Dips_Method_LogBook_Map_ModeMove;
constexpr uint8_t MarkingSel = A_Ind_Dips_Method_LogBook_MarkingSel;
constexpr uint8_t PrefixSel = A_Ind_Dips_Method_LogBook_PrefixSel;
constexpr uint8_t PrefixSel_ModeMove = A_Ind_Dips_Method_LogBook_PrefixSel_ModeMove;
constexpr uint8_t Record = A_Ind_Dips_Method_LogBook_Record;
constexpr uint8_t RecordSel = A_Ind_Dips_Method_LogBook_RecordSel;
constexpr uint8_t Scope = A_Ind_Dips_Method_LogBook_Scope;
constexpr uint8_t SummaryRun = A_Ind_Dips_Method_LogBook_SummaryRun;
constexpr uint8_t Summary_ModeMove = A_Ind_Dips_Method_LogBook_Summary_ModeMove;
constexpr uint8_t UserNameEdit = A_Ind_Dips_Method_LogBook_UserNameEdit;
constexpr uint8_t UserSel = A_Ind_Dips_Method_LogBook_UserSel;
constexpr uint8_t Config_UnRecord = A_Ind_Disp_Method_LogBook_Config_UnRecord;
constexpr st_cell Ind_LogBook_Matrix[13][11] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH, 9 KEY9, 10 KEY10
    /*  0 0x01F50000 */ {
        /*0*/ {Func2_ModeMove, 1}, /*1*/ {Cursor_Down, 0}, /*2*/ {Cursor_Up, 0}, /*3*/ {Edit_ModeMove, 4},
        /*4*/ {Map_ModeMove, 8}, /*5*/ {Enter_MapSelList, 0}, /*6*/ {File_ModeMove, 7}, /*7*/ {DK, DV},
        /*8*/ {Scope, 0}, /*9*/ {DuplCheck_ModeMove, 2}, /*10*/ {PrefixSel_ModeMove, 3}
    },
    /*  1 0x01F50001 */ {
        /*0*/ {Func1_ModeMove, 0}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {Check_ModeMove, 12},
        /*4*/ {Summary_ModeMove, 11}, /*5*/ {ConfigUser_FromFunc2_ModeMove, 5}, /*6*/ {RJ, KP},
        /*7*/ {DK, DV}, /*8*/ {Scope, 1}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}
    },
    /*  2 0x01F50002 */ {
        /*0*/ {RJ, KP}, /*1*/ {Cursor_Down, 2}, /*2*/ {Cursor_Up, 2}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Scope, 2}, /*9*/ {Func1_ModeMove, 0},
        /*10*/ {RJ, KP}
    },
    /*  3 0x01F50003 */ {
        /*0*/ {RJ, KP}, /*1*/ {Cursor_Down, 3}, /*2*/ {Cursor_Up, 3}, /*3*/ {RJ, KP}, /*4*/ {PrefixSel, 0},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Scope, 3}, /*9*/ {Func1_ModeMove, 0},
        /*10*/ {Func1_ModeMove, 0}
    },
    /*  4 0x01F50004 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {Edit_Record, 0}, /*4*/ {Edit_UnRecord, 0},
        /*5*/ {RJ, KP}, /*6*/ {Func1_ModeMove, 0}, /*7*/ {DK, DV}, /*8*/ {Scope, 4}, /*9*/ {RJ, KP},
        /*10*/ {RJ, KP}
    },
    /*  5 0x01F50005 */ {
        /*0*/ {Cursor_Down, 5}, /*1*/ {Cursor_Up, 5}, /*2*/ {RJ, KP}, /*3*/ {UserSel, 5},
        /*4*/ {UserNameEdit, 5}, /*5*/ {ConfigSet_ModeMove, 6}, /*6*/ {Func2_ModeMove, 1}, /*7*/ {DK, DV},
        /*8*/ {Scope, 5}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}
    },
    /*  6 0x01F50006 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {Record, 6},
        /*5*/ {Config_UnRecord, 6}, /*6*/ {ConfigUser_From_ConfigSetting_ModeMove, 5}, /*7*/ {DK, DV},
        /*8*/ {Scope, 6}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}
    },
    /*  7 0x01F50007 */ {
        /*0*/ {FileSelCurDuwn, 7}, /*1*/ {FileSelCurUp, 7}, /*2*/ {RJ, KP}, /*3*/ {File, 7},
        /*4*/ {LogFileExchangeLoadSave, 7}, /*5*/ {LogFileActSaveLoad, 7}, /*6*/ {Func1_ModeMove, 0},
        /*7*/ {DK, DV}, /*8*/ {Scope, 7}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}
    },
    /*  8 0x01F50008 */ {
        /*0*/ {Cursor_Down, 8}, /*1*/ {Cursor_Up, 8}, /*2*/ {Enter_MapSelList, 8},
        /*3*/ {DataBaseEdit_ModeMove, 9}, /*4*/ {RJ, KP}, /*5*/ {MapSel_ModeMove, 10},
        /*6*/ {Func1_ModeMove, 0}, /*7*/ {DK, DV}, /*8*/ {Scope, 8}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}
    },
    /*  9 0x01F50009 */ {
        /*0*/ {Cursor_Down, 9}, /*1*/ {Cursor_Up, 9}, /*2*/ {DataBaseAdd, 9}, /*3*/ {DataBaseOverWrite, 9},
        /*4*/ {Record, 9}, /*5*/ {DataBaseDEF, 9}, /*6*/ {Map_ModeMove, 8}, /*7*/ {DK, DV}, /*8*/ {Scope, 9},
        /*9*/ {RJ, KP}, /*10*/ {RJ, KP}
    },
    /* 10 0x01F5000A */ {
        /*0*/ {Cursor_Down, 10}, /*1*/ {Cursor_Up, 10}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP},
        /*4*/ {MarkingSel, 10}, /*5*/ {MarkingSel, 10}, /*6*/ {Map_ModeMove, 8}, /*7*/ {DK, DV},
        /*8*/ {Scope, 10}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}
    },
    /* 11 0x01F5000B */ {
        /*0*/ {RJ, KP}, /*1*/ {Cursor_Left, 11}, /*2*/ {Cursor_Right, 11}, /*3*/ {Cursor_Down, 11},
        /*4*/ {Cursor_Up, 11}, /*5*/ {SummaryRun, 11}, /*6*/ {Func2_ModeMove, 1}, /*7*/ {DK, DV},
        /*8*/ {Scope, 11}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}
    },
    /* 12 0x01F5000C */ {
        /*0*/ {Cursor_Down, 12}, /*1*/ {Cursor_Up, 12}, /*2*/ {Cursor_Left, 12}, /*3*/ {Cursor_Right, 12},
        /*4*/ {ItemSel, 12}, /*5*/ {RecordSel, 12}, /*6*/ {Func2_ModeMove, 1}, /*7*/ {DK, DV},
        /*8*/ {Scope, 12}, /*9*/ {RJ, KP}, /*10*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[13] = {{0x01F50000, 0x02590000}, {0x01F50001, 0x02590000}, {0x01F50002, 0x02590000}, {0x01F50003, 0x02590000}, {0x01F50004, 0x02590000}, {0x01F50005, 0x02590000}, {0x01F50006, 0x02590000}, {0x01F50007, 0x02590000}, {0x01F50008, 0x02590000}, {0x01F50009, 0x02590000}, {0x01F5000A, 0x02590000}, {0x01F5000B, 0x02590000}, {0x01F5000C, 0x02590000}};
constexpr st_table<ScrStep> Table("Ind_LogBook_Matrix", Ind_LogBook_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace logbook

// ---- Ind_WorldMap_Matrix: world map, 11 sub-states x 10 events ----
namespace worldmap {
constexpr uint8_t City_Mode = A_Ind_Disp_Method_WorldMap_City_Mode;
constexpr uint8_t Country_Mode = A_Ind_Disp_Method_WorldMap_Country_Mode;
constexpr uint8_t County_Mode = A_Ind_Disp_Method_WorldMap_County_Mode;
constexpr uint8_t CurDown = A_Ind_Disp_Method_WorldMap_CurDown;
constexpr uint8_t CurLeft = A_Ind_Disp_Method_WorldMap_CurLeft;
constexpr uint8_t CurRight = A_Ind_Disp_Method_WorldMap_CurRight;
constexpr uint8_t CurUp = A_Ind_Disp_Method_WorldMap_CurUp;
constexpr uint8_t Del = A_Ind_Disp_Method_WorldMap_Del;
constexpr uint8_t Down = A_Ind_Disp_Method_WorldMap_Down;
constexpr uint8_t LongLatSetting_GPS_RUN = A_Ind_Disp_Method_WorldMap_LongLatSetting_GPS_RUN;
constexpr uint8_t LongLatSetting_Mode = A_Ind_Disp_Method_WorldMap_LongLatSetting_Mode;
constexpr uint8_t Mode_Move = A_Ind_Disp_Method_WorldMap_Mode_Move;
constexpr uint8_t Reject = A_Ind_Disp_Method_WorldMap_Reject;
constexpr uint8_t Return_Mode = A_Ind_Disp_Method_WorldMap_Return_Mode;
constexpr uint8_t SecAdj = A_Ind_Disp_Method_WorldMap_SecAdj;
constexpr uint8_t Select = A_Ind_Disp_Method_WorldMap_Select;
constexpr uint8_t Set = A_Ind_Disp_Method_WorldMap_Set;
constexpr uint8_t SetInfo_Mode = A_Ind_Disp_Method_WorldMap_SetInfo_Mode;
constexpr uint8_t SunLight = A_Ind_Disp_Method_WorldMap_SunLight;
constexpr uint8_t Up = A_Ind_Disp_Method_WorldMap_Up;
constexpr uint8_t Zone_Mode = A_Ind_Disp_Method_WorldMap_Zone_Mode;
constexpr st_cell Ind_WorldMap_Matrix[11][10] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH, 9 KEY9
    /*  0 0x02590000 */ {
        /*0*/ {Mode_Move, 6}, /*1*/ {Mode_Move, 7}, /*2*/ {Mode_Move, 2}, /*3*/ {Mode_Move, 1},
        /*4*/ {Mode_Move, 8}, /*5*/ {RJ, KP}, /*6*/ {SunLight, 0}, /*7*/ {DK, DV}, /*8*/ {Reject, 0},
        /*9*/ {RJ, KP}
    },
    /*  1 0x02590101 */ {
        /*0*/ {CurDown, 1}, /*1*/ {CurUp, 1}, /*2*/ {RJ, KP}, /*3*/ {Del, 1}, /*4*/ {Up, 1}, /*5*/ {Down, 1},
        /*6*/ {SetInfo_Mode, 9}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}, /*9*/ {Set, 0}
    },
    /*  2 0x02590202 */ {
        /*0*/ {CurDown, 2}, /*1*/ {CurUp, 2}, /*2*/ {CurLeft, 2}, /*3*/ {CurRight, 2}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {Country_Mode, 3}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}, /*9*/ {Return_Mode, 0}
    },
    /*  3 0x02590303 */ {
        /*0*/ {CurDown, 3}, /*1*/ {CurUp, 3}, /*2*/ {CurLeft, 3}, /*3*/ {CurRight, 3}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {County_Mode, 4}, /*7*/ {DK, DV}, /*8*/ {Reject, 3}, /*9*/ {Return_Mode, 2}
    },
    /*  4 0x02590404 */ {
        /*0*/ {CurDown, 4}, /*1*/ {CurUp, 4}, /*2*/ {CurLeft, 4}, /*3*/ {CurRight, 4}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {City_Mode, 5}, /*7*/ {DK, DV}, /*8*/ {Reject, 4}, /*9*/ {Return_Mode, 3}
    },
    /*  5 0x02590505 */ {
        /*0*/ {CurDown, 5}, /*1*/ {CurUp, 5}, /*2*/ {CurLeft, 5}, /*3*/ {CurRight, 5}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {SetInfo_Mode, 9}, /*7*/ {DK, DV}, /*8*/ {Reject, 5}, /*9*/ {Return_Mode, 4}
    },
    /*  6 0x02590606 */ {
        /*0*/ {CurDown, 6}, /*1*/ {CurUp, 6}, /*2*/ {CurLeft, 6}, /*3*/ {CurRight, 6}, /*4*/ {RJ, KP},
        /*5*/ {LongLatSetting_Mode, 10}, /*6*/ {Zone_Mode, 2}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}, /*9*/ {Set, 0}
    },
    /*  7 0x02590707 */ {
        /*0*/ {CurDown, 7}, /*1*/ {CurUp, 7}, /*2*/ {CurLeft, 7}, /*3*/ {CurRight, 7}, /*4*/ {RJ, KP},
        /*5*/ {SecAdj, 7}, /*6*/ {Select, 7}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}, /*9*/ {Set, 0}
    },
    /*  8 0x02590808 */ {
        /*0*/ {CurDown, 8}, /*1*/ {CurUp, 8}, /*2*/ {CurLeft, 8}, /*3*/ {CurRight, 8}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {Select, 8}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}, /*9*/ {Set, 0}
    },
    /*  9 0x02590909 */ {
        /*0*/ {CurDown, 9}, /*1*/ {CurUp, 9}, /*2*/ {CurLeft, 9}, /*3*/ {CurRight, 9}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {Select, 9}, /*7*/ {DK, DV}, /*8*/ {Reject, 9}, /*9*/ {Set, 0}
    },
    /* 10 0x02590A0B */ {
        /*0*/ {CurDown, 10}, /*1*/ {CurUp, 10}, /*2*/ {CurLeft, 10}, /*3*/ {CurRight, 10}, /*4*/ {RJ, KP},
        /*5*/ {LongLatSetting_GPS_RUN, 10}, /*6*/ {Select, 10}, /*7*/ {DK, DV}, /*8*/ {Reject, 10},
        /*9*/ {Return_Mode, 0}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[11] = {{0x02590000, 0x00010000}, {0x02590101, 0x00010000}, {0x02590202, 0x00010000}, {0x02590303, 0x00010000}, {0x02590404, 0x00010000}, {0x02590505, 0x00010000}, {0x02590606, 0x00010000}, {0x02590707, 0x00010000}, {0x02590808, 0x00010000}, {0x02590909, 0x00010000}, {0x02590A0B, 0x00010000}};
constexpr st_table<ScrStep> Table("Ind_WorldMap_Matrix", Ind_WorldMap_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace worldmap

// ---- Ind_Menu_Matrix: menu backup, 3 sub-states x 9 events ----
namespace menu {
constexpr uint8_t File = A_Ind_Dips_Method_Menu_File;
constexpr uint8_t FileSelCurDuwn = A_Ind_Dips_Method_Menu_FileSelCurDuwn;
constexpr uint8_t FileSelCurUp = A_Ind_Dips_Method_Menu_FileSelCurUp;
constexpr uint8_t List_ModeMove = A_Ind_Dips_Method_Menu_List_ModeMove;
constexpr uint8_t Load = A_Ind_Dips_Method_Menu_Load;
constexpr uint8_t Load_ModeMove = A_Ind_Dips_Method_Menu_Load_ModeMove;
constexpr uint8_t Save = A_Ind_Dips_Method_Menu_Save;
constexpr uint8_t Save_ModeMove = A_Ind_Dips_Method_Menu_Save_ModeMove;
constexpr uint8_t Scope = A_Ind_Dips_Method_Menu_Scope;
constexpr st_cell Ind_Menu_Matrix[3][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x02BD0000 */ {
        /*0*/ {RJ, KP}, /*1*/ {Load_ModeMove, 1}, /*2*/ {Save_ModeMove, 2}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Scope, 0}
    },
    /*  1 0x02BD0001 */ {
        /*0*/ {RJ, KP}, /*1*/ {List_ModeMove, 0}, /*2*/ {Load, 1}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {FileSelCurDuwn, 1}, /*6*/ {FileSelCurUp, 1}, /*7*/ {DK, DV}, /*8*/ {Scope, 1}
    },
    /*  2 0x02BD0002 */ {
        /*0*/ {RJ, KP}, /*1*/ {List_ModeMove, 0}, /*2*/ {Save, 2}, /*3*/ {File, 2}, /*4*/ {RJ, KP},
        /*5*/ {FileSelCurDuwn, 2}, /*6*/ {FileSelCurUp, 2}, /*7*/ {DK, DV}, /*8*/ {Scope, 2}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[3] = {{0x02BD0000, 0x03210000}, {0x02BD0001, 0x02BD0001}, {0x02BD0002, 0x02BD0002}};
constexpr st_table<ScrStep> Table("Ind_Menu_Matrix", Ind_Menu_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace menu

// ---- Ind_Memory_Matrix: memory channels backup, 3 sub-states x 9 events ----
namespace memory {
constexpr uint8_t File = A_Ind_Dips_Method_MemCh_File;
constexpr uint8_t FileSelCurDuwn = A_Ind_Dips_Method_MemCh_FileSelCurDuwn;
constexpr uint8_t FileSelCurUp = A_Ind_Dips_Method_MemCh_FileSelCurUp;
constexpr uint8_t List_ModeMove = A_Ind_Dips_Method_MemCh_List_ModeMove;
constexpr uint8_t Load = A_Ind_Dips_Method_MemCh_Load;
constexpr uint8_t Load_ModeMove = A_Ind_Dips_Method_MemCh_Load_ModeMove;
constexpr uint8_t Save = A_Ind_Dips_Method_MemCh_Save;
constexpr uint8_t Save_ModeMove = A_Ind_Dips_Method_MemCh_Save_ModeMove;
constexpr uint8_t Scope = A_Ind_Dips_Method_MemCh_Scope;
constexpr st_cell Ind_Memory_Matrix[3][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x03210000 */ {
        /*0*/ {RJ, KP}, /*1*/ {Load_ModeMove, 1}, /*2*/ {Save_ModeMove, 2}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {RJ, KP}, /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Scope, 0}
    },
    /*  1 0x03210001 */ {
        /*0*/ {RJ, KP}, /*1*/ {List_ModeMove, 0}, /*2*/ {Load, 1}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP},
        /*5*/ {FileSelCurDuwn, 1}, /*6*/ {FileSelCurUp, 1}, /*7*/ {DK, DV}, /*8*/ {Scope, 1}
    },
    /*  2 0x03210002 */ {
        /*0*/ {RJ, KP}, /*1*/ {List_ModeMove, 0}, /*2*/ {Save, 2}, /*3*/ {File, 2}, /*4*/ {RJ, KP},
        /*5*/ {FileSelCurDuwn, 2}, /*6*/ {FileSelCurUp, 2}, /*7*/ {DK, DV}, /*8*/ {Scope, 2}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[3] = {{0x03210000, 0x03210000}, {0x03210001, 0x03210001}, {0x03210002, 0x03210002}};
constexpr st_table<ScrStep> Table("Ind_Memory_Matrix", Ind_Memory_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace memory

// ---- Ind_Lotate_Matrix: rotator, 3 sub-states x 10 events ----
namespace lotate {
constexpr uint8_t Data_Disp = A_Ind_Disp_Method_Rotate_Data_Disp;
constexpr uint8_t Edit_Mw = A_Ind_Disp_Method_Rotate_Edit_Mw;
constexpr uint8_t Mode_Move = A_Ind_Disp_Method_Rotate_Mode_Move;
constexpr uint8_t Scope = A_Ind_Disp_Method_Rotate_Scope;
constexpr uint8_t Zone_Move = A_Ind_Disp_Method_WorldMap_Zone_Move;
constexpr st_cell Ind_Lotate_Matrix[3][10] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH, 9 KEY9
    /*  0 0x03850000 */ {
        /*0*/ {Zone_Move, 2}, /*1*/ {Data_Disp, 0}, /*2*/ {Data_Disp, 0}, /*3*/ {Mode_Move, 1},
        /*4*/ {Data_Disp, 0}, /*5*/ {Data_Disp, 0}, /*6*/ {Data_Disp, 0}, /*7*/ {DK, DV}, /*8*/ {Scope, 0},
        /*9*/ {Mode_Move, 0}
    },
    /*  1 0x03850001 */ {
        /*0*/ {RJ, KP}, /*1*/ {Data_Disp, 1}, /*2*/ {Data_Disp, 1}, /*3*/ {Mode_Move, 2},
        /*4*/ {Data_Disp, 1}, /*5*/ {RJ, KP}, /*6*/ {Data_Disp, 1}, /*7*/ {DK, DV}, /*8*/ {Scope, 1},
        /*9*/ {Mode_Move, 1}
    },
    /*  2 0x03850002 */ {
        /*0*/ {RJ, KP}, /*1*/ {Data_Disp, 2}, /*2*/ {Data_Disp, 2}, /*3*/ {Mode_Move, 0},
        /*4*/ {Data_Disp, 2}, /*5*/ {Edit_Mw, 2}, /*6*/ {Data_Disp, 2}, /*7*/ {DK, DV}, /*8*/ {Scope, 2},
        /*9*/ {Mode_Move, 2}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[3] = {{0x03850000, 0x03210000}, {0x03850001, 0x03210000}, {0x03850002, 0x03210000}};
constexpr st_table<ScrStep> Table("Ind_Lotate_Matrix", Ind_Lotate_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace lotate

// ---- Ind_Temp_Matrix: temperature/SWR, 1 sub-state x 9 events ----
namespace temp {
constexpr uint8_t Disp = A_Ind_Disp_Method_TempSwr_Disp;
constexpr uint8_t Scope = A_Ind_Disp_Method_TempSwr_Scope;
constexpr st_cell Ind_Temp_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x03E90000 */ {
        /*0*/ {Disp, 0}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Scope, 0}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x03E90000, 0x03850000}};
constexpr st_table<ScrStep> Table("Ind_Temp_Matrix", Ind_Temp_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace temp

// ---- Ind_SendOp_Matrix: send options, 1 sub-state x 9 events ----
namespace sendop {
constexpr st_cell Ind_SendOp_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x044D0000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x044D0000, 0x04B10000}};
constexpr st_table<ScrStep> Table("Ind_SendOp_Matrix", Ind_SendOp_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace sendop

// ---- Ind_Ibp_Matrix: beacons, 1 sub-state x 9 events ----
namespace ibp {
constexpr st_cell Ind_Ibp_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x04B10000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x04B10000, 0x05150000}};
constexpr st_table<ScrStep> Table("Ind_Ibp_Matrix", Ind_Ibp_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace ibp

// ---- Ind_MemoryCard_Matrix: memory card, 1 sub-state x 9 events ----
namespace memorycard {
constexpr st_cell Ind_MemoryCard_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x05150000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x05150000, 0x05790000}};
constexpr st_table<ScrStep> Table("Ind_MemoryCard_Matrix", Ind_MemoryCard_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace memorycard

// ---- Ind_Remote_Matrix: remote, 1 sub-state x 9 events ----
namespace remote {
constexpr st_cell Ind_Remote_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x05790000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x05790000, 0x00010000}};
constexpr st_table<ScrStep> Table("Ind_Remote_Matrix", Ind_Remote_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace remote

// ---- Ind_Af_Matrix: audio scope, 2 sub-states x 9 events ----
namespace af {
constexpr uint8_t Att = A_Ind_Disp_Method_Af_Att;
constexpr uint8_t Level = A_Ind_Disp_Method_Af_Level;
constexpr uint8_t Mode = A_Ind_Disp_Method_Af_Mode;
constexpr uint8_t Scope = A_Ind_Disp_Method_Af_Scope;
constexpr uint8_t Source = A_Ind_Disp_Method_Af_Source;
constexpr uint8_t Sweep = A_Ind_Disp_Method_Af_Sweep;
constexpr st_cell Ind_Af_Matrix[2][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x05DD0000 */ {
        /*0*/ {RJ, KP}, /*1*/ {Mode, 0}, /*2*/ {Source, 0}, /*3*/ {Att, 0}, /*4*/ {RJ, KP}, /*5*/ {Level, 0},
        /*6*/ {Sweep, 0}, /*7*/ {DK, DV}, /*8*/ {Scope, 0}
    },
    /*  1 0x05DD0000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {RJ, KP}, /*8*/ {RJ, KP}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[2] = {{0x05DD0000, 0x01F50000}, {0x05DD0000, 0x05DD0000}};
constexpr st_table<ScrStep> Table("Ind_Af_Matrix", Ind_Af_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace af

// ---- Ind_CWT_Matrix: CW trainer, 1 sub-state x 9 events ----
namespace cwt {
constexpr uint8_t Scope = A_Ind_Dips_Method_CWT_Scope;
constexpr st_cell Ind_CWT_Matrix[1][9] = {
//  0 KEY1, 1 KEY2, 2 KEY3, 3 KEY4, 4 KEY5, 5 KEY6, 6 KEY7, 7 CHANGE, 8 REFRESH
    /*  0 0x06A50000 */ {
        /*0*/ {RJ, KP}, /*1*/ {RJ, KP}, /*2*/ {RJ, KP}, /*3*/ {RJ, KP}, /*4*/ {RJ, KP}, /*5*/ {RJ, KP},
        /*6*/ {RJ, KP}, /*7*/ {DK, DV}, /*8*/ {Scope, 0}
    }
};
// Mode word of each sub-state, and the one its screen-change key falls back to.
constexpr ScrRow kRows[1] = {{0x06A50000, 0x06A50000}};
constexpr st_table<ScrStep> Table("Ind_CWT_Matrix", Ind_CWT_Matrix, kScrActions, kScrGuards, kScrFinals, 0);
const st_registrar kReg(Table);
}  // namespace cwt

// Actions that move to a sub-state of another screen: the cell's next
// sub-state is a row of that screen.
constexpr struct {
  uint8_t act;
  uint32_t screen;
} kCrossMoves[] = {
    {A_Ind_Disp_Method_WorldMap_Zone_Move, SCR_WORLDMAP},
};

// ---- the screens' own rules ----

// Screens whose sub-state is a key page (0..last).
template <uint32_t last>
int16_t page_state(uint32_t mode) {
  return Mode_Page(mode) <= last ? int16_t(Mode_Page(mode)) : 0;
}

namespace logbook {
constexpr ScreenRules kRules = {
    .derive_state = page_state<12>, .areas = nullptr, .mode_for_frame = nullptr,
    .sync_quiet = nullptr, .key7_alt = nullptr, .command = nullptr, .command_mode = nullptr,
    .entry_page = nullptr, .after_frame = nullptr,
    .busy_keeps_row = true,  // the log list selection and the input keep their row
    .map_user = false,
    .sub_keys = stFunc_LogBook_SubKey_Tbl, .sub_key_pages = 12, .ref_key = false,
    .block_cmd = 0, .load_ack_cmd = 0, .tick_panels = nullptr,
    .timer_panels = nullptr,
};
}  // namespace logbook

namespace worldmap {
// Sub-screens 1..10 are the map's pick pages: its sub-state.
int16_t derive_state(uint32_t mode) {
  return Screen_Sub(mode) <= 10 ? int16_t(Screen_Sub(mode)) : 0;
}
// The second tick: Area B always, Area C on the map (sub-screens 0, 1, 5).
unsigned tick_panels(uint32_t mode) {
  const uint32_t sub = Screen_Sub(mode);
  return SCR_TICK_B | (sub == 0 || sub == 1 || sub == 5 ? SCR_TICK_C : 0u);
}
// The timer function's page (sub-screen 8) shows it in Area C.
unsigned timer_panels(uint32_t mode) { return Screen_Sub(mode) == 8 ? SCR_TICK_C : 0u; }
// On the pick pages key 7 has an alternative (event 9).
bool key7_alt(uint32_t mode) { return Screen_Sub(mode) >= 0x01 && Screen_Sub(mode) <= 0x0A; }
constexpr ScreenRules kRules = {
    .derive_state = derive_state, .areas = nullptr, .mode_for_frame = nullptr,
    .sync_quiet = nullptr, .key7_alt = key7_alt, .command = nullptr, .command_mode = nullptr,
    .entry_page = nullptr, .after_frame = nullptr, .busy_keeps_row = false, .map_user = false,
    .sub_keys = stFunc_WorldMap_SubKey_Tbl, .sub_key_pages = 11, .ref_key = false,
    .block_cmd = 0, .load_ack_cmd = 0, .tick_panels = tick_panels,
    .timer_panels = timer_panels,
};
}  // namespace worldmap

namespace menu {
constexpr ScreenRules kRules = {
    .derive_state = page_state<2>, .areas = nullptr, .mode_for_frame = nullptr,
    .sync_quiet = nullptr, .key7_alt = nullptr, .command = nullptr, .command_mode = nullptr,
    .entry_page = nullptr, .after_frame = nullptr, .busy_keeps_row = false, .map_user = false,
    .sub_keys = stFunc_Menu_SubKey_Tbl, .sub_key_pages = 2, .ref_key = false,
    .block_cmd = 0x34, .load_ack_cmd = 0x35, .tick_panels = nullptr,
    .timer_panels = nullptr,
};
}  // namespace menu

namespace memory {
constexpr ScreenRules kRules = {
    .derive_state = page_state<2>, .areas = nullptr, .mode_for_frame = nullptr,
    .sync_quiet = nullptr, .key7_alt = nullptr, .command = nullptr, .command_mode = nullptr,
    .entry_page = nullptr, .after_frame = nullptr, .busy_keeps_row = false, .map_user = false,
    .sub_keys = stFunc_MemCH_SubKey_Tbl, .sub_key_pages = 2, .ref_key = false,
    .block_cmd = 0x3C, .load_ack_cmd = 0x3D, .tick_panels = nullptr,
    .timer_panels = nullptr,
};
}  // namespace memory

namespace lotate {
// The rotator screen is its map (sub-screen 1) while the rotator's ucMode
// is 2; the map uses BC and is not raised at synchronisation.
uint32_t mode_for_frame(uint32_t mode, const ScrFrame& f) {
  return (mode & ~0xFF00u) | (f.rot_mode == 2 ? 0x100u : 0u);
}
bool on_map(uint32_t mode) { return Screen_Sub(mode) == 1; }
ScrAreas areas(uint32_t mode) { return on_map(mode) ? AREAS_BC : AREAS_B_C; }
// The second tick: Area C on the dial (sub-screen 0), BC on the map.
unsigned tick_panels(uint32_t mode) {
  switch (Screen_Sub(mode)) {
    case 0: return SCR_TICK_C;
    case 1: return SCR_TICK_BC;
    default: return 0;
  }
}
constexpr ScreenRules kRules = {
    .derive_state = page_state<2>, .areas = areas, .mode_for_frame = mode_for_frame,
    .sync_quiet = on_map, .key7_alt = nullptr, .command = nullptr, .command_mode = nullptr,
    .entry_page = nullptr, .after_frame = nullptr, .busy_keeps_row = false, .map_user = true,
    .sub_keys = stFunc_Rotator_SubKey_Tbl, .sub_key_pages = 2, .ref_key = false,
    .block_cmd = 0, .load_ack_cmd = 0, .tick_panels = tick_panels,
    .timer_panels = nullptr,
};
}  // namespace lotate

namespace af {
constexpr ScreenRules kRules = {
    .derive_state = nullptr, .areas = nullptr, .mode_for_frame = nullptr,
    .sync_quiet = nullptr, .key7_alt = nullptr, .command = nullptr, .command_mode = nullptr,
    .entry_page = nullptr, .after_frame = nullptr, .busy_keeps_row = false, .map_user = false,
    .sub_keys = stFunc_Af_SubKey_Tbl, .sub_key_pages = 1, .ref_key = false,
    .block_cmd = 0, .load_ack_cmd = 0, .tick_panels = nullptr,
    .timer_panels = nullptr,
};
}  // namespace af

namespace ibp {
// The beacon screen's clock: the second tick to Area B.
unsigned tick_panels(uint32_t) { return SCR_TICK_B; }
constexpr ScreenRules kRules = {
    .derive_state = nullptr, .areas = nullptr, .mode_for_frame = nullptr,
    .sync_quiet = nullptr, .key7_alt = nullptr, .command = nullptr, .command_mode = nullptr,
    .entry_page = nullptr, .after_frame = nullptr, .busy_keeps_row = false, .map_user = false,
    .sub_keys = nullptr, .sub_key_pages = 0, .ref_key = false,
    .block_cmd = 0, .load_ack_cmd = 0, .tick_panels = tick_panels,
    .timer_panels = nullptr,
};
}  // namespace ibp

#define MX(ns) ns::Table.Name(), &ns::Table, ns::kRows, int16_t(ns::Table.States()), int16_t(ns::Table.Events())

}  // namespace

// screen, matrix, panels, change command and its pages, S1, sub-screen at sync
const ScreenInfo kScreens[] = {
    {SCR_SCOPE, MX(span), AREAS_B_C, 0x00, 0, 2, 0, &kScopeRules},
    {SCR_MAINRX, MX(mainrx), AREAS_B_C, 0xA4, 1, 0, 0, nullptr},
    {SCR_SUBRX, MX(subrx), AREAS_B_C, 0xA5, 1, 0, 0, nullptr},
    {SCR_MAINDSP, MX(maindsp), AREAS_B_C, 0xA6, 1, 0, 0, nullptr},
    {SCR_SUBDSP, MX(subdsp), AREAS_B_C, 0xA7, 1, 0, 0, nullptr},
    {SCR_LOGBOOK, MX(logbook), AREAS_B_C, 0x18, 1, 4, 0, &logbook::kRules},
    {SCR_WORLDMAP, MX(worldmap), AREAS_B_C, 0x28, 1, 1, 0, &worldmap::kRules},
    {SCR_MENU, MX(menu), AREAS_B_C, 0x30, 3, 8, 0, &menu::kRules},
    {SCR_MEMCH, MX(memory), AREAS_BC, 0x38, 3, 7, 0, &memory::kRules},
    {SCR_ROTATOR, MX(lotate), AREAS_B_C, 0x40, 3, 6, 1, &lotate::kRules},  // synchronised onto its map
    {SCR_TEMPSWR, MX(temp), AREAS_B_C, 0x20, 1, 5, 0, nullptr},
    {SCR_SENDOP, MX(sendop), AREAS_B_C, 0xAE, 1, 0, 0, nullptr},
    {SCR_IBP, MX(ibp), AREAS_B_C, 0xAF, 1, 0, 0, &ibp::kRules},
    {SCR_MEMCARD, MX(memorycard), AREAS_B_C, 0xB0, 1, 0, 0, nullptr},
    {SCR_REMOTE, MX(remote), AREAS_B_C, 0xB1, 1, 0, 0, nullptr},
    {SCR_AFSCOPE, MX(af), AREAS_B_C, 0x10, 1, 3, 0, &af::kRules},
    {SCR_CWT, MX(cwt), AREAS_B_C, 0x50, 1, 9, 0, nullptr},
    {SCR_LOGO, "none", nullptr, nullptr, 0, 0, AREAS_FULL, 0x00, 0, 0, 0, nullptr},
};
const int kScreenCount = int(sizeof kScreens / sizeof kScreens[0]);
static_assert(uint32_t(SCR_IBP) == uint32_t(SCR_BEACON));

const ScreenInfo* Screen_Find(uint32_t screen) {
  for (const ScreenInfo& s : kScreens)
    if (s.screen == screen) return &s;
  return nullptr;
}

const ScreenInfo* Screen_ForChangeCmd(uint8_t cmd, uint32_t* page) {
  for (const ScreenInfo& s : kScreens)
    if (s.change_cmd != 0 && cmd >= s.change_cmd && cmd < s.change_cmd + s.change_pages) {
      *page = uint32_t(cmd - s.change_cmd);
      return &s;
    }
  return nullptr;
}

const ScreenInfo* Screen_ForS1(uint8_t s1) {
  if (s1 == 0) return nullptr;
  for (const ScreenInfo& s : kScreens)
    if (s.s1 == s1) return &s;
  return nullptr;
}

bool Screen_Cell(uint32_t screen, int sub_state, int event, ScrCell* out) {
  *out = ScrCell{0, A_Ind_Disp_Method_Reject, SUBST_KEEP};
  const ScreenInfo* s = Screen_Find(screen);
  if (!s || !s->table) return false;
  const st_cell* c = s->table->Cell(sub_state, event);
  if (!c || c->act >= SCR_ACTIONS) return false;
  out->act = ScrAction(c->act);
  out->next = c->next;
  // The mode word the cell stands for: the change key's fallback screen, the
  // row of another screen a cross move leads to, else the row the cell
  // leads to (its own row when it keeps the sub-state).
  const ScrRow& own = s->row_modes[sub_state];
  if (out->act == A_Ind_Disp_Method_Display_Key) {
    out->mode = int32_t(own.change);
    return true;
  }
  const ScrRow* rows = s->row_modes;
  int nrows = s->rows;
  for (const auto& x : kCrossMoves)
    if (x.act == c->act) {
      const ScreenInfo* to = Screen_Find(x.screen);
      rows = to->row_modes;
      nrows = to->rows;
    }
  const int16_t n = c->next == SUBST_KEEP ? int16_t(sub_state) : c->next;
  out->mode = int32_t(n >= 0 && n < nrows ? rows[n].mode : own.mode);
  return true;
}

int16_t Screen_Derive_State(uint32_t mode) {
  const ScreenRules* r = Screen_Rules(mode);
  return r && r->derive_state ? r->derive_state(mode) : 0;
}

ScrAreas Screen_Areas(uint32_t mode) {
  const ScreenInfo* s = Screen_Find(Screen_No(mode));
  if (!s) return AREAS_NONE;
  return s->rules && s->rules->areas ? s->rules->areas(mode) : s->areas;
}

const ScreenInfo* Screen_ForTransferCmd(uint8_t cmd) {
  if (cmd == 0) return nullptr;
  for (const ScreenInfo& s : kScreens)
    if (s.rules && (s.rules->block_cmd == cmd || s.rules->load_ack_cmd == cmd)) return &s;
  return nullptr;
}

const ScreenRules* Screen_Rules(uint32_t mode) {
  const ScreenInfo* s = Screen_Find(Screen_No(mode));
  return s ? s->rules : nullptr;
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
