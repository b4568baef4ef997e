/*
 * Runs the card side of the radio's backup exchange for one kind of backup. Init builds the file
 * tables, Refresh filters the folder into list_, and EnterPage, FileKey and Cursor track the page
 * (1 load, 2 save), the cursor and name entry. Save and Load work in two steps: a first request
 * over existing data only raises a question or flag, and a repeated request performs the write or
 * the transfer. data_flag_ is 2 while a block is awaited and 1 once StoreBlock holds one, so a
 * save writes only after the radio has sent its block again. View turns this state into text for
 * drawing.
 */
#include "ctrlmain/backup/BackupFlow.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

size_t file_max(BkKind k) { return k == BK_MENU ? BK_MENU_FILE_MAX : BK_MEM_FILE_MAX; }

void copy_name(char* dst, size_t n, const char* src) {
  // snprintf cuts a long name to fit the buffer and always terminates it.
  snprintf(dst, n, "%s", src);
}

}  // namespace

int BackupFlow::Init(BkKind kind, const char* workdir, CardVolume* card, uint8_t model) {
  kind_ = kind;
  model_ = model ? 1 : 0;
  raw_.reset(new (std::nothrow) zb410q_filelist_tbl);
  list_.reset(new (std::nothrow) zb410q_filelist_tbl);
  // A failed allocation returns 1 before any table is built.
  if (!raw_ || !list_) return 1;
  raw_->ulFileListNum = 0;
  list_->ulFileListNum = 0;
  const BkFolders f = Bk_Folders(kind, model_);
  int rc = File_LS_MakeFileInfoTbl(1, f.folder, f.stem, f.ident, "/dev/sda1", "", "vfat", &tbl_, workdir, card);
  // Only kinds whose folders name a tag folder get a tag table, and its result is ORed into the
  // return code.
  if (f.tag_folder)
    rc |= File_LS_MakeFileInfoTbl(1, f.tag_folder, f.stem, f.ident, "/dev/sda1", "", "vfat", &tag_tbl_, workdir, card);
  return rc;
}

void BackupFlow::Refresh() {
  uint8_t code = 0;
  File_LS_Get_FileList(&code, &tbl_, raw_.get());
  // Only names ending in the feature's ident.
  const size_t il = strlen(tbl_.cFileIdent);
  uint32_t n = 0;
  for (uint32_t i = 0; i < raw_->ulFileListNum && i < uint32_t(FLS_LIST_SLOTS); ++i) {
    const char* nm = raw_->cFileName[i];
    const size_t l = strnlen(nm, sizeof raw_->cFileName[i]);
    // Names shorter than four characters, or not ending in the ident, are skipped; the slot limit
    // caps the scan even if the raw count is larger.
    if (l < 4 || l < il || strcmp(nm + l - il, tbl_.cFileIdent) != 0) continue;
    memcpy(list_->cFileName[n], nm, sizeof list_->cFileName[n]);
    list_->ulFileTime[n] = raw_->ulFileTime[i];
    ++n;
  }
  list_->ulFileListNum = n;
  // A missing folder before the first save is normal.
  code_ = code == FLS_FOLDER ? 0 : code;
  // On the save page the cursor may also stand at n, the new-name slot that Save and View
  // recognise as a position at or past the list size.
  Bk_CursorClamp(&cur_, n, page_ == 2);
}

void BackupFlow::EnterPage(uint8_t page) {
  if (page != page_) transfer_ = false;  // another page: the load is over
  // A page code above 2 falls back to page 0, where no list is read.
  page_ = page > 2 ? 0 : page;
  cur_ = BkCursor{};
  data_flag_ = 2;
  block_.clear();
  typed_.clear();
  file_key_ = false;
  flag_ = 0;
  load_asked_ = false;
  question_.clear();
  if (page_ != 0) Refresh();
}

void BackupFlow::FileKey() {
  if (page_ != 2) return;
  file_key_ = !file_key_;
  if (file_key_) {
    // Turning entry on moves the cursor to the new-name slot and drops any pending overwrite.
    cur_.pos = list_ ? list_->ulFileListNum : 0;
    cur_.overwrite_pending = false;
    question_.clear();
  }
  flag_ = 0;
}

void BackupFlow::Cursor(int dir) {
  const uint32_t old = cur_.pos;
  Bk_CursorMove(&cur_, dir, list_ ? list_->ulFileListNum : 0, page_ == 2);
  // Pending confirmations are cancelled only when the position really changes.
  if (cur_.pos != old) {
    load_asked_ = false;
    question_.clear();
    flag_ = 0;
  }
}

void BackupFlow::StoreBlock(const uint8_t* frame, size_t len) {
  if (data_flag_ != 2) return;  // no save pending: the block is ignored
  block_ = Bk_FileFromBlock(kind_, frame, len);
  // An empty conversion leaves data_flag_ at 2, so the flow is still waiting for a block.
  if (!block_.empty()) data_flag_ = 1;
}

std::string BackupFlow::NewName() const {
  if (!typed_.empty()) return Bk_TypedName(typed_, tbl_.cFileIdent);
  return DefaultName();
}

std::string BackupFlow::DefaultName() const {
  if (!list_) return "";
  char name[256] = {};
  // A nonzero result yields an empty name, which Save rejects as a bad name.
  if (File_LS_Get_FileName(name, tbl_.cDefaultFileName, tbl_.cFileIdent, list_.get())) return "";
  return name;
}

bool BackupFlow::Exists(const std::string& name) const {
  for (uint32_t i = 0; i < list_->ulFileListNum; ++i)
    if (name == list_->cFileName[i]) return true;
  return false;
}

bool BackupFlow::Write(const std::string& name) {
  uint8_t code = 0;
  if (kind_ == BK_MEMCH) {
    // The tags first: a channel file never stands without its tags.
    const std::string tn = name + "tag";
    // The tag file's name is the channel file's name with "tag" appended; if saving it fails, the
    // channel file is not written.
    File_LS_Save_ProvideFunc(&code, tn.c_str(), tags_, sizeof tags_, &tag_tbl_);
    if (code) {
      code_ = code;
      return false;
    }
  }
  File_LS_Save_ProvideFunc(&code, name.c_str(), block_.data(), block_.size(), &tbl_);
  code_ = code;
  return code == 0;
}

BkBytes BackupFlow::Save() {
  flag_ = 0;
  question_.clear();
  if (page_ != 2) return Bk_SaveAnswerBody(kind_, BK_INVALID_FILE);
  const uint32_t n = list_->ulFileListNum;
  std::string name;
  if (cur_.pos >= n && file_key_) {
    // The name is still being typed.
    flag_ = 2;
    block_.clear();
    data_flag_ = 2;
    return Bk_SaveAnswerBody(kind_, Bk_AnswerCode(flag_, 0));
  }
  if (cur_.pos >= n) {
    name = NewName();
    if (name.empty() || !File_LS_NameValid(name.c_str())) {
      code_ = BK_BAD_NAME;
      block_.clear();
      data_flag_ = 2;
      return Bk_SaveAnswerBody(kind_, Bk_AnswerCode(0, code_));
    }
  } else {
    name = list_->cFileName[cur_.pos];
  }
  // For an existing entry, the first Save sets overwrite_pending and returns 1. The radio then
  // sends its block again, StoreBlock sets data_flag_ to 1, and the next Save skips this branch
  // and writes.
  if ((cur_.pos < n || Exists(name)) && !cur_.overwrite_pending) {
    // The first request over an existing file only asks; the radio sends
    // its block again to confirm.
    flag_ = 1;
    cur_.overwrite_pending = true;
    // A new name that is taken is told as such; an existing entry chosen
    // gets the question.
    if (cur_.pos < n) question_ = "ARE YOU SURE TO OVER WRITE?  " + name;
    block_.clear();
    data_flag_ = 2;
    return Bk_SaveAnswerBody(kind_, 1);
  }
  // Reached when no block has arrived since the last request.
  if (data_flag_ != 1) {
    code_ = BK_INVALID_FILE;
    return Bk_SaveAnswerBody(kind_, code_);
  }
  Write(name);
  block_.clear();
  data_flag_ = 2;
  cur_.overwrite_pending = false;
  typed_.clear();
  Refresh();
  const uint8_t answer = Bk_AnswerCode(0, code_);
  // After a successful save the cursor follows the file to its place in the refreshed list.
  if (answer == 0) {
    for (uint32_t i = 0; i < list_->ulFileListNum; ++i)
      if (name == list_->cFileName[i]) cur_.pos = i;
  }
  return Bk_SaveAnswerBody(kind_, answer);
}

BkBytes BackupFlow::Load() {
  flag_ = 0;
  // A new request: the radio is done with the last block sent (its notice
  // would hide this request's question).
  transfer_ = false;
  if (page_ != 1) return Bk_LoadFailBody(kind_, BK_INVALID_FILE);
  // The new-name slot has no file to load.
  if (cur_.pos >= list_->ulFileListNum) {
    code_ = BK_BAD_NAME;
    transfer_ = false;
    return Bk_LoadFailBody(kind_, code_);
  }
  const std::string name = list_->cFileName[cur_.pos];
  BkBytes file(file_max(kind_));
  size_t len = 0;
  uint8_t code = 0;
  File_LS_Load_Func(&code, file.size(), name.c_str(), file.data(), &len, &tbl_);
  // A file that reads but fails the kind's check is reported like a read failure and clears any
  // pending question.
  if (code == 0) code = Bk_CheckFile(kind_, file.data(), len);
  code_ = code;
  if (code) {
    load_asked_ = false;
    question_.clear();
    transfer_ = false;
    return Bk_LoadFailBody(kind_, code);
  }
  if (!load_asked_) {
    // The radio's own settings are about to be replaced: ask first.
    char when[32] = "?";
    const time_t t = time_t(list_->ulFileTime[cur_.pos]);
    struct tm tm;
    if (gmtime_r(&t, &tm)) strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
    char q[96];
    if (kind_ == BK_MENU) {
      snprintf(q, sizeof q, "LOAD %s (%s UTC)? PRESS LOAD AGAIN.", name.c_str(), when);
    } else {
      int used = 0;
      // Records of BK_REC bytes start at byte 3; a record whose first byte is nonzero counts as a
      // used channel.
      for (size_t off = 3; off + BK_REC <= len; off += BK_REC)
        if (file[off] != 0) ++used;
      snprintf(q, sizeof q, "LOAD %s (%s UTC, %d CH)? PRESS LOAD AGAIN.", name.c_str(), when, used);
    }
    question_ = q;
    load_asked_ = true;
    flag_ = 1;
    return Bk_LoadFailBody(kind_, 1);
  }
  load_asked_ = false;
  question_.clear();
  if (kind_ == BK_MEMCH) {
    // The tags of this set replace the table (a missing tag file keeps it).
    uint8_t img[BK_TAG_FILE];
    size_t tl = 0;
    uint8_t tc = 0;
    const std::string tn = name + "tag";
    File_LS_Load_Func(&tc, sizeof img, tn.c_str(), img, &tl, &tag_tbl_);
    // The table is replaced only if the tag file read succeeded.
    if (tc == 0) Bk_TagsFromFile(img, tl, tags_);
  }
  transfer_ = true;
  return Bk_LoadBody(kind_, file.data(), len);
}

void BackupFlow::View(BkView* v) const {
  *v = BkView{};
  v->page = page_;
  v->n = list_ ? list_->ulFileListNum : 0;
  v->pos = cur_.pos;
  // Once the cursor passes the first screen it sits on the last visible row: with pos at ROWS + 2,
  // first is 3.
  v->first = v->pos >= uint32_t(BkView::ROWS) ? v->pos - uint32_t(BkView::ROWS) + 1 : 0;
  for (int r = 0; r < BkView::ROWS && v->first + uint32_t(r) < v->n; ++r) {
    const uint32_t i = v->first + uint32_t(r);
    copy_name(v->names[r], sizeof v->names[r], list_->cFileName[i]);
    const time_t t = time_t(list_->ulFileTime[i]);
    struct tm tm;
    if (gmtime_r(&t, &tm)) strftime(v->dates[r], sizeof v->dates[r], "%Y-%m-%d %H:%M", &tm);
  }
  if (page_ == 2 && list_) copy_name(v->new_name, sizeof v->new_name, NewName().c_str());
  // Flag 1 shows as a message only when there is no question, which is the case for a typed name
  // already taken; an existing entry shows the question instead.
  const uint8_t shown_flag = flag_ == 2 ? 2 : flag_ == 1 && question_.empty() ? 1 : 0;
  copy_name(v->msg, sizeof v->msg, Bk_ErrorMsg(code_, shown_flag, page_ == 2));
  copy_name(v->question, sizeof v->question, question_.c_str());
  v->transfer = transfer_;
  // Name entry shows while the cursor stands past the list on the save page.
  v->name_entry = page_ == 2 && list_ && cur_.pos >= list_->ulFileListNum;
  v->file_key = file_key_;
}
