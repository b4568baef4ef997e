// The user settings screen's form: the selected user's logbook settings as
// typed fields, and storing them back (a value out of its range keeps the
// stored one).
#pragma once
#include "ctrlmain/input/core/CharInput.h"
#include "ctrlmain/logbook/LogRecord.h"

enum ConfigField : int {
  CF_TYPE, CF_LOGMODE, CF_FORMAT, CF_RST_FIX, CF_MY_RST, CF_YOUR_RST, CF_FIRST_NO, CF_FIX_FLAG, CF_FIX_TEXT,
  CF_TIME, CF_DATE, CF_COUNT
};
extern const char* const kConfigFieldName[CF_COUNT];

void LogConfig_Load(input_screen_info* f, const zb410q_rogbook_config_setup& u);
// True when a setting changed.
bool LogConfig_Store(const input_screen_info& f, zb410q_rogbook_config_setup* u);

// The user-name form (one field of at most 16 characters) and storing it:
// true when the name changed.
void LogConfig_NameLoad(input_screen_info* f, const zb410q_rogbook_config_setup& u);
bool LogConfig_NameStore(const input_screen_info& f, zb410q_rogbook_config_setup* u);
