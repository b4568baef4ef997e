// The file screen ("FILE MODE") around the landed flows: the card folder
// list, the typed name (a name without an extension gets the selected user's
// format's extension), the question before a load replaces a non-empty
// working log, and the message line.
#pragma once
#include <memory>

#include "ctrlmain/logbook/LogFileFlow.h"
#include "ctrlmain/logscreen/core/LogEntry.h"

#include "platform/CardVolume.h"

struct LogFileUi {
  LogBook_FileScreen fs{};
  std::unique_ptr<CardVolume> card;
  bool ready = false;
  input_screen_info f_name;          // the typed name
  bool load_ask = false;             // "REPLACE THE LOG?" waits for the second execute
  uint32_t load_ask_cursor = 0;
  char msg[48] = "";
};

// Opens the screen on the card folder of dir's platform settings; 0 success.
int LogFileUi_Open(LogFileUi* u, const char* dir);
// Same with a card of the caller (tests).
int LogFileUi_OpenWith(LogFileUi* u, const char* dir, std::unique_ptr<CardVolume> card);
void LogFileUi_Close(LogFileUi* u);
// The name the save uses for typed text: the text itself when it has an
// extension, else text + "." + the format's extension.
void LogFileUi_SaveName(const char* typed, int format, char* out, size_t cap);
// Execute key.  True when the working log changed (write LogBookInit.ini;
// a load writes it itself).
bool LogFileUi_Execute(LogFileUi* u, LogScreenState* s, zb410q_file_ls_info_tbl* ini, time_t now);
void LogFileUi_Down(LogFileUi* u);
void LogFileUi_Up(LogFileUi* u);
void LogFileUi_Toggle(LogFileUi* u);
void LogFileUi_NameKey(LogFileUi* u);  // FILE key: typing a new name on/off
