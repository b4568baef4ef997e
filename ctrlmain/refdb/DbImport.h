// Reference-database import from the memory card.
//
// At start the unit looks on the card for up to six tab-separated text files
// and rebuilds the matching table files in its working directory:
//
//   # card file                 group  target                                identifier
//   0 HXA_PREFIX.txt            1      Prefix_File                           PFIX
//   1 HXA_ENTITY.txt            1      Entity_File                           ENTITIY
//   2 HXA_GLNO.txt              1      GL_No_File                            GL_NO
//   3 HXA_COUNTRY.txt           2      Country_File, Earth_Zone_Vs_Country_File  COUNTRY, EARTHCON
//   4 HXA_COUNTRY_COUNTY.txt    2      Country_Vs_County_File                COUNTY
//   5 HXA_COUNTRY_CITY.txt      2      Country_Vs_City_File                  CITY
//
// Lines (fields separated by one TAB, ended by CR LF; a bare LF is accepted):
//   prefix   TEXT  entity cqz-index ituz-index locator-index country-index(999 none) city-index
//   entity   TEXT  lat lon mapx mapy
//   locator  TEXT  lat lon mapx mapy
//   country  zone(0..5) counties TEXT
//   county   head: count n n n n n TEXT, then exactly 60 lines: v0..v5 TEXT
//   city     head: count n n n TEXT,     then exactly 120 lines: mapx mapy utc-index ident TEXT
// Every '"' in a text is removed; a text longer than its field is cut.
// Problems go, as readable lines, to "DB_UPDATE_ERR.txt" on the card.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int DB_FILE_COUNT = 6;
constexpr const char* DB_UPDATE_ERR_FILE = "DB_UPDATE_ERR.txt";
// Card files larger than this are refused with "Data exceeds." (the largest
// legal file is a few megabytes).
constexpr size_t DB_FILE_MAX_BYTES = 32u << 20;

extern const char* const cDbUpdateFileName[DB_FILE_COUNT];
extern const char* const cDbUpdateLogMesTbl[10];
extern const char* const cUpdateLogTitle[3];  // [0] unused

// Message codes of cDbUpdateLogMesTbl.
enum DbUpdateMsg : int {
  DBMSG_ALLOC = 0, DBMSG_CWD = 1, DBMSG_ERROR2 = 2, DBMSG_EXCEEDS = 3, DBMSG_NO_DATA = 4,
  DBMSG_WRITE = 5, DBMSG_ZONE = 6, DBMSG_COUNTRY_EXCEEDS = 7, DBMSG_WRITE_EZ = 8, DBMSG_ERROR9 = 9,
  DBMSG_NONE = -1,
};

// Group of each card file (1 entity list, 2 city list).
int DbUpdate_Group(int fileno);

// Removes every '"' in place, closing the gaps and zero-filling the end.
void delete_DoubleQuotationMark(char* text);

// Pure parser of card file `fileno` from text: fills the table part of image
// (REF_IMAGE_MAX bytes; bytes 0..67 are left alone) and, for the country file,
// the whole Earth_Zone_Vs_Country image in ez_image (fresh header).  A line
// with too few or malformed fields is DBMSG_ERROR2.  Returns DBMSG_NONE when
// the table is complete, else the message code (nothing is to be written);
// *line (when given) is then the 1-based number of the offending line, 0 when
// the message is about the whole file.
int DbUpdate_Parse(int fileno, const char* text, size_t len, uint8_t* image, uint8_t* ez_image,
                   int* line = nullptr);

// One run of the import: the error-file state and what happened.
struct DbUpdateRun {
  std::string err_dir;           // folder of DB_UPDATE_ERR.txt; empty: no file
  bool date_written = false;
  bool title_written[3] = {};    // bUpdateKindLogSts
  std::vector<std::string> lines;  // the lines appended, in order
  // The same problems for a person at a terminal, with the line number where
  // there is one ("HXA_PREFIX.txt line 812: Error2."); never in the file.
  std::vector<std::string> details;
  uint8_t ucUpdateKindSts[3] = {1, 0, 0};
  uint8_t popup = 0;             // 1 when something was imported (or tried)
};

// Deletes DB_UPDATE_ERR.txt in the run's folder and clears the title flags.
void SystemFile_Update_LogInit(DbUpdateRun* run);
// Appends one message: the date line on the run's first message, the group
// title on a group's first message, then "NAME message" (fileno >= 0) or the
// message alone (fileno -1).  Direct appends, each line ended by LF.
void SystemFile_Update_Logging(DbUpdateRun* run, int fileno, int code);

// Parses card file fileno (already read into text) and writes its target(s)
// into workdir; image is the shared REF_IMAGE_MAX buffer with its header
// filled.  1 when the target was written, 0 when an error was logged.
int SystemFile_Update_File(DbUpdateRun* run, int fileno, const char* workdir, uint8_t* image,
                           const char* text, size_t len);
int SystemFile_Update_Prefix(DbUpdateRun* run, const char* workdir, uint8_t* image, const char* text, size_t len);
int SystemFile_Update_Entity(DbUpdateRun* run, const char* workdir, uint8_t* image, const char* text, size_t len);
int SystemFile_Update_GLNO(DbUpdateRun* run, const char* workdir, uint8_t* image, const char* text, size_t len);
int SystemFile_Update_Country(DbUpdateRun* run, const char* workdir, uint8_t* image, const char* text, size_t len);
int SystemFile_Update_County(DbUpdateRun* run, const char* workdir, uint8_t* image, const char* text, size_t len);
int SystemFile_Update_City(DbUpdateRun* run, const char* workdir, uint8_t* image, const char* text, size_t len);

// Steps 3 to 6 of the import with the card already accessible at card_root:
// delete the old error file (when the run has an error folder), then import
// every card file present into workdir.  The group statuses and the popup
// flag end up in run.
void DbUpdate_Import_Files(DbUpdateRun* run, const char* card_root, const char* workdir);

// The whole import for a working directory: the card through the card volume
// layer of workdir/Platform.conf; no card, nothing happens (returns false).
bool DbUpdate_Import_Card(const char* workdir, DbUpdateRun* run);

// ---- status shown by the status area ----
// ucUpdateKindSts: group 0 is 1 after an import ran; groups 1 and 2 are 0 (no
// file), 1 (imported) or 2 (error).  Popup state: 0 nothing, 1 imported,
// 2 popup requested, 3 popup shown.
extern std::atomic<uint8_t> ucUpdateKindSts[3];
extern std::atomic<uint8_t> ucAreaA_AutoUpdateSts;
extern std::atomic<uint16_t> usAutoUpdateDispCnt;
// Popup line of a group for a status (nullptr for status 0).
const char* SystemFile_Update_PopupText(int group, uint8_t status);
// When the popup state is 1: state 2 and the popup counter 5.
void SystemFile_Update_DispStart();
