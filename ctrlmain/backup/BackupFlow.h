// The save and load flow of a backup screen (menu or memory channels) on the
// card layer: the feature's folder list, the file cursor, the radio's block
// waiting to be saved, the overwrite and load questions, and the answers to
// the radio.  No X: the screens draw from a BkView and send the bodies the
// flow returns.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "ctrlmain/backup/core/BackupFormat.h"
#include "ctrlmain/cardfile/File_LS.h"

class CardVolume;

// What a screen shows (copied for the drawing thread).
struct BkView {
  uint8_t page = 0;                 // 0 list, 1 load, 2 save
  uint32_t n = 0;                   // names in the list
  uint32_t pos = 0;                 // cursor (n = the empty slot in save mode)
  uint32_t first = 0;               // first name shown
  static constexpr int ROWS = 8;
  char names[ROWS][40]{};
  char dates[ROWS][20]{};           // modification time, UTC
  char new_name[40]{};              // name proposed for the empty slot
  char msg[64]{};                   // message row
  char question[96]{};              // load confirmation / overwrite question
  bool transfer = false;            // a load went to the radio
  bool name_entry = false;          // save page, cursor on the empty slot: a name is typed
  bool file_key = false;            // the file key is down: typing, not yet confirmed
  uint8_t cmd = 0;                  // the radio frame that led to this picture (0: a key or a tick)
};

class BackupFlow {
 public:
  // workdir: the working directory; card: the card volume (kept by the
  // caller); model: the radio model (0 first, 1 second) whose folders are
  // used from now on.
  int Init(BkKind kind, const char* workdir, CardVolume* card, uint8_t model = 0);
  BkKind kind() const { return kind_; }
  uint8_t model() const { return model_; }

  // Entering a page (0 list, 1 load, 2 save): resets the cursor, the
  // questions and the block, and reads the folder again.
  void EnterPage(uint8_t page);
  void Cursor(int dir);  // 0 up, 1 down
  // The file key (save page): pressed, the cursor goes to the empty slot and
  // the name is being typed; pressed again, the typed name stands.  A save
  // while it is down is refused with 2 ("SELECT FILE AND PRESS FILE KEY.").
  void FileKey();
  // The radio's block (0x34 / 0x3C frame) for the save page.
  void StoreBlock(const uint8_t* frame, size_t len);
  // A save request (the radio sent its block): body of the answer.
  BkBytes Save();
  // A load request: body of the load frame or of the failure answer.  The
  // first request for a name only asks (answer code 1); the second loads.
  BkBytes Load();
  void LeaveCardMode() { transfer_ = false; }
  // A load went to the radio and the radio has not left card mode yet.
  bool transfer() const { return transfer_; }
  uint8_t page() const { return page_; }

  // Memory channels: the tag table (read from the settings at start).
  char (*tags())[BK_TAG_CHARS] { return tags_; }
  void View(BkView* v) const;
  uint8_t last_code() const { return code_; }
  // Typed name for the empty slot (checked by Bk_TypedName at the save);
  // empty: the default, the first free "Stem%03d.ident".
  void SetNewName(const std::string& n) { typed_ = n; }
  std::string DefaultName() const;

 private:
  void Refresh();
  std::string NewName() const;
  bool Write(const std::string& name);
  bool Exists(const std::string& name) const;

  BkKind kind_ = BK_MENU;
  uint8_t model_ = 0;
  bool file_key_ = false;
  zb410q_file_ls_info_tbl tbl_{};
  zb410q_file_ls_info_tbl tag_tbl_{};
  std::unique_ptr<zb410q_filelist_tbl> raw_, list_;
  uint8_t page_ = 0;
  BkCursor cur_;
  uint8_t data_flag_ = 2;            // 2 waiting for the radio's block, 1 buffered
  BkBytes block_;                    // the card file image of the buffered block
  std::string typed_;
  uint8_t code_ = 0;                 // last card result code
  uint8_t flag_ = 0;                 // 1 same name / question, 2 select file
  bool load_asked_ = false;          // the load question was shown for cur_.pos
  std::string question_;
  bool transfer_ = false;
  char tags_[BK_CHANNELS][BK_TAG_CHARS]{};
};
