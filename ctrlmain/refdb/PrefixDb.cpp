/*
 * Loads, searches and rewrites the prefix group of reference tables: prefix, entity, CQZ, ITUZ and
 * GL are required, while country and city are optional and only add names to results. Readers work
 * through a View of table pointers, filled from a loaded RefPrefixDb or from files mapped for one
 * search, and every join goes from a prefix entry's index fields into the other tables, skipping
 * any index out of range. Searches try the in-memory cache first and fall back to the mapped
 * files. Writers turn an edited list of joined records back into fresh table images, checking
 * every index before anything is written.
 */
#include "ctrlmain/refdb/PrefixDb.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Log.h"
#include "common/Retry.h"
#include "ctrlmain/refdb/PrefixIndex.h"

namespace {

// Log codes passed to Log_Errno and Log_Sw; the phase value tells which step (load, search, list,
// write) a logged error came from.
constexpr uint8_t TID_REF = 0xF5, POS0_PREFIX = 0xF8;
enum : uint8_t { P_LOAD = 1, P_SEARCH = 2, P_LIST = 3, P_WRITE = 4 };

// The table is zeroed by calloc, and allocation is retried through Retry_Alloc; on failure ENOMEM
// is logged and out keeps its old content.
template <class T>
bool alloc_table(std::unique_ptr<T, RefFree>& out) {
  void* p = nullptr;
  if (!Retry_Alloc([&] { return (p = calloc(1, sizeof(T))) != nullptr; })) {
    Log_Errno(TID_REF, POS0_PREFIX, P_LOAD, 0, ENOMEM);
    return false;
  }
  out.reset(static_cast<T*>(p));
  return true;
}

// On a nonzero Ref_Info_Get the buffer is freed at once, so a failed load always leaves out null;
// callers test the pointer, not a code.
template <class T>
bool load(const char* dir, RefTableId id, std::unique_ptr<T, RefFree>& out) {
  if (!alloc_table(out)) return false;
  if (Ref_Info_Get(dir, id, out.get()) != 0) {
    out.reset();
    return false;
  }
  return true;
}

// Copies at most n characters of a fixed field (which may lack its NUL) into
// dst (n + 1 bytes), NUL-terminated.
void copy_n(char* dst, size_t n, const char* src, size_t src_size) {
  // Example: a 34-byte entity name with n 30 copies at most 30 characters and zeroes the remaining
  // n + 1 - len bytes, so dst[n] is always 0 even when the source field had no NUL.
  size_t len = strnlen(src, src_size < n ? src_size : n);
  memcpy(dst, src, len);
  memset(dst + len, 0, n + 1 - len);
}

// Read-only view of the tables a search or a join needs.
struct View {
  // A null pointer means the table is absent; valid_db requires the first five, and country and
  // city may stay null.
  const prefix_tbl* prefix = nullptr;
  const entity_tbl* entity = nullptr;
  const cqz_no_tbl* cqz = nullptr;
  const ituz_no_tbl* ituz = nullptr;
  const gl_no_tbl* gl = nullptr;
  const country_tbl* country = nullptr;
  const country_vs_city_tbl* city = nullptr;
};
View view_of(const RefPrefixDb& db) {
  return View{db.prefix.get(), db.entity.get(), db.cqz.get(), db.ituz.get(),
              db.gl.get(), db.country.get(), db.city.get()};
}

const char* country_name(const View& db, const prefix_data& p) {
  unsigned c = p.usCountry_NoOffset;
  // Null for the none value, an index past the table, or no country table; callers then leave the
  // name empty.
  if (c == COUNTRY_NONE || c >= unsigned(COUNTRY_MAX) || !db.country) return nullptr;
  return db.country->stData[c].ucCountry_name;
}
const char* city_name(const View& db, const prefix_data& p) {
  // A city index is local to its country's block, so both indices must be in range before stCity
  // is reached.
  unsigned c = p.usCountry_NoOffset, k = p.usCity_NoOffset;
  if (c == COUNTRY_NONE || c >= unsigned(COUNTRY_MAX) || k >= unsigned(CITY_MAX) || !db.city) return nullptr;
  return db.city->stData[c].stCity[k].ucCity_name;
}

// The record is zeroed first, so every part whose index is out of range stays empty or 0. The
// entity, CQZ, ITUZ and GL pointers are used without a check; both callers ensure they are
// non-null.
void fill_hit(const View& db, const prefix_data& p, zb410q_prefix_sel_rec* h) {
  memset(h, 0, sizeof *h);
  copy_n(h->ucPrefix, 4, p.ucPrefixString, sizeof p.ucPrefixString);
  if (p.usEntity_NoOffset < ENTITY_MAX)
    copy_n(h->ucEntity, 30, db.entity->stData[p.usEntity_NoOffset].cEntity_Name, 34);
  if (p.usCQZ_NoOffset < ZONE_MAX) h->iCQZ = Ref_Bcd_To_Int(db.cqz->stData[p.usCQZ_NoOffset].ucCQZ_No);
  if (p.usITUZ_NoOffset < ZONE_MAX) h->iITUZ = Ref_Bcd_To_Int(db.ituz->stData[p.usITUZ_NoOffset].ucITUZ_No);
  // A negative result from Ref_Bcd_To_Int is shown as zone 0.
  if (h->iCQZ < 0) h->iCQZ = 0;
  if (h->iITUZ < 0) h->iITUZ = 0;
  if (p.usGL_NoOffset < GL_MAX) copy_n(h->ucGL, 4, db.gl->stData[p.usGL_NoOffset].cGL_No, 5);
  if (const char* c = country_name(db, p)) copy_n(h->ucCountry, 30, c, 36);
  if (const char* c = city_name(db, p)) copy_n(h->ucCity, 20, c, 36);
}

}  // namespace

const char* RefPrefix_CountryName(const RefPrefixDb& db, const prefix_data& p) { return country_name(view_of(db), p); }
const char* RefPrefix_CityName(const RefPrefixDb& db, const prefix_data& p) { return city_name(view_of(db), p); }
void RefPrefix_Hit(const RefPrefixDb& db, const prefix_data& p, zb410q_prefix_sel_rec* hit) {
  View v = view_of(db);
  // These are the four tables fill_hit dereferences; the prefix table is not needed because the
  // entry is passed in.
  if (!v.entity || !v.cqz || !v.ituz || !v.gl) {
    memset(hit, 0, sizeof *hit);
    return;
  }
  fill_hit(v, p, hit);
}

namespace {

bool valid_db(const View& db) {
  return db.prefix && db.entity && db.cqz && db.ituz && db.gl;
}

int entries_in_use(const View& db) {
  // The stored count is capped at PREFIX_MAX so a bad count in a file can never index past stData.
  int n = db.prefix->usPrefix_Num;
  return n > PREFIX_MAX ? PREFIX_MAX : n;
}

// A table file mapped read-only for one search: only the pages a search
// touches are read, which keeps a search from the files well under a
// millisecond.  The file must hold header + table.
class MappedTable {
 public:
  // Any failure (name, open, short file, mmap) leaves base_ null, so table() returns nullptr and
  // valid_db rejects the view. Only header plus table_size is mapped, not the padded file size.
  // The descriptor can be closed right away because the mapping stays valid until munmap.
  MappedTable(const char* dir, RefTableId id) {
    char path[PATH_MAX_LEN + 1];
    if (File_Name_Create(dir, kRefTables[id].file, PATH_MAX_LEN, path) != 0) return;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    size_t need = HEADER_SIZE + kRefTables[id].table_size;
    if (fstat(fd, &st) == 0 && size_t(st.st_size) >= need) {
      void* p = mmap(nullptr, need, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        base_ = p;
        len_ = need;
      }
    }
    close(fd);
  }
  ~MappedTable() {
    if (base_) munmap(base_, len_);
  }
  MappedTable(const MappedTable&) = delete;
  MappedTable& operator=(const MappedTable&) = delete;
  template <class T>
  const T* table() const { return base_ ? reinterpret_cast<const T*>(static_cast<const uint8_t*>(base_) + HEADER_SIZE) : nullptr; }

 private:
  void* base_ = nullptr;
  size_t len_ = 0;
};

int search_view(const View& db, const char* prefix, zb410q_prefix_sel_list* list, const PrefixSearchHooks* hooks);

}  // namespace

int RefPrefixDb_Load(const char* dir, RefPrefixDb* db) {
  *db = RefPrefixDb{};
  // Any one of the five required tables failing resets the whole db, so a partly loaded database
  // is never returned.
  if (!load(dir, REF_PREFIX, db->prefix) || !load(dir, REF_ENTITY, db->entity) ||
      !load(dir, REF_CQZ, db->cqz) || !load(dir, REF_ITUZ, db->ituz) || !load(dir, REF_GL, db->gl)) {
    *db = RefPrefixDb{};
    return Log_Sw(TID_REF, POS0_PREFIX, P_LOAD, 1, LOG_ID_FOLLOW, "tables");
  }
  // Without the country group the hits simply carry no country or city.
  if (Country_File_Stat(dir) == 0) load(dir, REF_COUNTRY, db->country);
  if (Country_Vs_City_File_Stat(dir) == 0) load(dir, REF_CITY, db->city);
  return 0;
}

int RefPrefix_Search(const RefPrefixDb& db, const char* prefix, zb410q_prefix_sel_list* list,
                     const PrefixSearchHooks* hooks) {
  return search_view(view_of(db), prefix, list, hooks);
}

namespace {
int search_view(const View& db, const char* prefix, zb410q_prefix_sel_list* list, const PrefixSearchHooks* hooks) {
  // Returns 1 for an unusable view, a null prefix or a stop, and 0 otherwise, including when
  // nothing matched. The match is a case-insensitive test of the first n characters: "ja" matches
  // "JA1" but not "J", whose NUL differs from 'a'.
  list->uiNum = 0;
  if (!valid_db(db) || !prefix) return 1;
  size_t n = strlen(prefix);
  // Nothing longer than the field (6 characters) can match.
  if (n == 0 || n >= sizeof(prefix_data::ucPrefixString)) return 0;
  int total = entries_in_use(db);
  uint32_t hits = 0;
  bool told = false;
  for (int i = 0; i < total; ++i) {
    // The stop hook is polled before each entry; a stopped search empties the list so no partial
    // result is shown.
    if (hooks && hooks->stop && hooks->stop(hooks->ctx)) {
      list->uiNum = 0;
      return 1;
    }
    const prefix_data& p = db.prefix->stData[i];
    if (strncasecmp(p.ucPrefixString, prefix, n) != 0) continue;
    // The list is full: later matches are not kept.
    if (hits >= uint32_t(PREFIX_SEL_MAX)) break;
    fill_hit(db, p, &list->stHit[hits]);
    list->uiNum = ++hits;
    // told makes second_hit fire once per search, right after the second match is stored.
    if (hits == 2 && !told && hooks && hooks->second_hit) {
      told = true;
      hooks->second_hit(hooks->ctx);
    }
  }
  return 0;
}
}  // namespace

int Ind_AreaC_LogBook_LogPrefixSel_ListCreate(const char* dir, const char* prefix,
                                              zb410q_prefix_sel_list* list, const PrefixSearchHooks* hooks) {
  // A negative code from the cache means it did not answer, and the files are mapped instead; any
  // other code is returned as the cache gave it. Each mapping is released when this function
  // returns.
  list->uiNum = 0;
  // While the logbook is open its tables are kept in memory.
  int rc = RefPrefixCache_Search(dir, prefix, list, hooks);
  if (rc >= 0) return rc;
  MappedTable p(dir, REF_PREFIX), e(dir, REF_ENTITY), c(dir, REF_CQZ), i(dir, REF_ITUZ), g(dir, REF_GL),
      co(dir, REF_COUNTRY), ci(dir, REF_CITY);
  View v{p.table<prefix_tbl>(), e.table<entity_tbl>(), c.table<cqz_no_tbl>(), i.table<ituz_no_tbl>(),
         g.table<gl_no_tbl>(), co.table<country_tbl>(), ci.table<country_vs_city_tbl>()};
  // Country and city may fail to map; the hits then carry no country or city names.
  if (!valid_db(v)) return Log_Sw(TID_REF, POS0_PREFIX, P_SEARCH, 0, LOG_ID_FOLLOW, "tables");
  return search_view(v, prefix, list, hooks);
}

void RefPrefix_Join(const RefPrefixDb& dbs, int index, zb410q_prefix_db_rec* r) {
  View db = view_of(dbs);
  memset(r, 0, sizeof *r);
  // The index fields are copied even when out of range, while the joined structs are copied only
  // for indices in range and otherwise stay zeroed.
  r->iPrefixIdx = index;
  if (!valid_db(db) || index < 0 || index >= PREFIX_MAX) return;
  const prefix_data& p = db.prefix->stData[index];
  r->stPrefix = p;
  r->iEntityIdx = p.usEntity_NoOffset;
  r->iCQZIdx = p.usCQZ_NoOffset;
  r->iITUZIdx = p.usITUZ_NoOffset;
  r->iGLIdx = p.usGL_NoOffset;
  if (p.usEntity_NoOffset < ENTITY_MAX) r->stEntity = db.entity->stData[p.usEntity_NoOffset];
  if (p.usCQZ_NoOffset < ZONE_MAX) r->stCQZ = db.cqz->stData[p.usCQZ_NoOffset];
  if (p.usITUZ_NoOffset < ZONE_MAX) r->stITUZ = db.ituz->stData[p.usITUZ_NoOffset];
  if (p.usGL_NoOffset < GL_MAX) r->stGL = db.gl->stData[p.usGL_NoOffset];
  if (const char* c = country_name(db, p)) copy_n(r->ucCountry_name, 30, c, 36);
  if (const char* c = city_name(db, p)) copy_n(r->ucCity_name, 20, c, 36);
}

// The list is allocated with malloc and handed to the caller through *list. With no entries in
// use, 0 is returned with *list null and *count 0.
int Ind_AreaB_LogBook_CreateDataBaseListTbl(const char* dir, zb410q_prefix_db_rec** list, int* count) {
  *list = nullptr;
  *count = 0;
  RefPrefixDb db;
  if (RefPrefixDb_Load(dir, &db) != 0) return Log_Sw(TID_REF, POS0_PREFIX, P_LIST, 0, LOG_ID_FOLLOW, "load");
  int n = entries_in_use(view_of(db));
  if (n == 0) return 0;
  void* p = nullptr;
  if (!Retry_Alloc([&] { return (p = malloc(size_t(n) * sizeof(zb410q_prefix_db_rec))) != nullptr; }))
    return Log_Errno(TID_REF, POS0_PREFIX, P_LIST, 1, ENOMEM);
  auto* recs = static_cast<zb410q_prefix_db_rec*>(p);
  for (int i = 0; i < n; ++i) RefPrefix_Join(db, i, &recs[i]);
  *list = recs;
  *count = n;
  return 0;
}

// ---- writers of the prefix group ----
namespace {

// A fresh image for table id with the identifier written.
struct Image {
  std::unique_ptr<uint8_t, RefFree> buf;
  // calloc of the whole file size zeroes the table and the rounding bytes; the identifier is up to
  // 8 bytes at the table start, right after the header.
  bool make(RefTableId id, const char* ident) {
    void* p = nullptr;
    size_t size = kRefTables[id].file_size;
    if (!Retry_Alloc([&] { return (p = calloc(1, size)) != nullptr; })) {
      Log_Errno(TID_REF, POS0_PREFIX, P_WRITE, uint8_t(id), ENOMEM);
      return false;
    }
    buf.reset(static_cast<uint8_t*>(p));
    File_header_Create(buf.get());
    memcpy(buf.get() + HEADER_SIZE, ident, strnlen(ident, 8));
    return true;
  }
  template <class T>
  T* table() { return reinterpret_cast<T*>(buf.get() + HEADER_SIZE); }
};

int bad_index(RefTableId id) { return Log_Sw(TID_REF, POS0_PREFIX, P_WRITE, uint8_t(id), LOG_ID_RANGE, "index"); }

// Builds the image of table id: field `store` of every entry at index
// `idx(rec)` of a table of `cap` entries.  1 (logged) on a bad index.
template <class Tbl, class Idx, class Store>
int build_image(Image* img, RefTableId id, const char* ident, const zb410q_prefix_db_rec* list, int count,
                int cap, Idx idx, Store store) {
  // Every record's index is checked before its store; one bad index fails the whole build, and
  // nothing is written. Records may share an index (many prefixes, one entity), and the later
  // record then overwrites the earlier. used is the highest index plus one: entity indices 0, 5
  // and 2 give 6. The prefix count is count itself.
  if (count < 0 || (count > 0 && !list) || count > PREFIX_MAX) return bad_index(id);
  if (!img->make(id, ident)) return 1;
  Tbl* t = img->template table<Tbl>();
  int used = 0;
  for (int i = 0; i < count; ++i) {
    int k = idx(list[i]);
    if (k < 0 || k >= cap) return bad_index(id);
    store(t, k, list[i]);
    if (k + 1 > used) used = k + 1;
  }
  // Each if constexpr sets only the count field that Tbl actually has.
  if constexpr (requires { t->usPrefix_Num; }) t->usPrefix_Num = uint16_t(count);
  if constexpr (requires { t->usEntity_Num; }) t->usEntity_Num = uint16_t(used);
  if constexpr (requires { t->usCQZ_No_Num; }) t->usCQZ_No_Num = uint16_t(used);
  if constexpr (requires { t->usITUZ_No_Num; }) t->usITUZ_No_Num = uint16_t(used);
  if constexpr (requires { t->usGL_No_Num; }) t->usGL_No_Num = uint16_t(used);
  return 0;
}

int build_prefix(Image* img, const zb410q_prefix_db_rec* list, int count) {
  return build_image<prefix_tbl>(
      img, REF_PREFIX, "PFIX", list, count, PREFIX_MAX, [](const zb410q_prefix_db_rec& r) { return int(r.iPrefixIdx); },
      [](prefix_tbl* t, int k, const zb410q_prefix_db_rec& r) { t->stData[k] = r.stPrefix; });
}
int build_entity(Image* img, const zb410q_prefix_db_rec* list, int count) {
  return build_image<entity_tbl>(
      img, REF_ENTITY, "ENTITIY", list, count, ENTITY_MAX, [](const zb410q_prefix_db_rec& r) { return int(r.iEntityIdx); },
      [](entity_tbl* t, int k, const zb410q_prefix_db_rec& r) { t->stData[k] = r.stEntity; });
}
int build_cqz(Image* img, const zb410q_prefix_db_rec* list, int count) {
  return build_image<cqz_no_tbl>(
      img, REF_CQZ, "CQZ", list, count, ZONE_MAX, [](const zb410q_prefix_db_rec& r) { return int(r.iCQZIdx); },
      [](cqz_no_tbl* t, int k, const zb410q_prefix_db_rec& r) { t->stData[k] = r.stCQZ; });
}
int build_ituz(Image* img, const zb410q_prefix_db_rec* list, int count) {
  return build_image<ituz_no_tbl>(
      img, REF_ITUZ, "ITUZ", list, count, ZONE_MAX, [](const zb410q_prefix_db_rec& r) { return int(r.iITUZIdx); },
      [](ituz_no_tbl* t, int k, const zb410q_prefix_db_rec& r) { t->stData[k] = r.stITUZ; });
}
int build_gl(Image* img, const zb410q_prefix_db_rec* list, int count) {
  return build_image<gl_no_tbl>(
      img, REF_GL, "GL_NO", list, count, GL_MAX, [](const zb410q_prefix_db_rec& r) { return int(r.iGLIdx); },
      [](gl_no_tbl* t, int k, const zb410q_prefix_db_rec& r) { t->stData[k] = r.stGL; });
}

using Builder = int (*)(Image*, const zb410q_prefix_db_rec*, int);
// The image is freed when img goes out of scope, whether or not the write succeeded.
int build_and_write(const char* dir, RefTableId id, Builder b, const zb410q_prefix_db_rec* list, int count) {
  Image img;
  if (b(&img, list, count) != 0) return 1;
  return Ref_File_Write(dir, id, img.buf.get());
}

}  // namespace

// The single-table writers replace one file alone, without the all-or-nothing group write.
int Ind_AreaB_LogBook_CreatePrefixTbl(const char* dir, const zb410q_prefix_db_rec* list, int count) {
  return build_and_write(dir, REF_PREFIX, build_prefix, list, count);
}
int Ind_AreaB_LogBook_CreateEntityTbl(const char* dir, const zb410q_prefix_db_rec* list, int count) {
  return build_and_write(dir, REF_ENTITY, build_entity, list, count);
}
int Ind_AreaB_LogBook_CreateCQZTbl(const char* dir, const zb410q_prefix_db_rec* list, int count) {
  return build_and_write(dir, REF_CQZ, build_cqz, list, count);
}
int Ind_AreaB_LogBook_CreateITUZTbl(const char* dir, const zb410q_prefix_db_rec* list, int count) {
  return build_and_write(dir, REF_ITUZ, build_ituz, list, count);
}
int Ind_AreaB_LogBook_CreateGLTbl(const char* dir, const zb410q_prefix_db_rec* list, int count) {
  return build_and_write(dir, REF_GL, build_gl, list, count);
}

// The five tables are one database: all new images are built, written and
// synced before any of them replaces its file, so a failure (a bad index, a
// full disk) leaves the old group whole.  Copies kept in memory are read
// again afterwards (the generation counter).
int Ind_AreaB_LogBook_DataBaseEdit_Save(const char* dir, const zb410q_prefix_db_rec* list, int count) {
  static const struct {
    RefTableId id;
    Builder build;
  } kGroup[] = {{REF_PREFIX, build_prefix}, {REF_ENTITY, build_entity}, {REF_CQZ, build_cqz},
                {REF_ITUZ, build_ituz}, {REF_GL, build_gl}};
  constexpr int kN = int(sizeof kGroup / sizeof kGroup[0]);
  // files[] points into the buffers of img[], so img must live until File_Write_Atomic_Group
  // returns.
  Image img[kN];
  FileImage files[kN];
  for (int i = 0; i < kN; ++i) {
    // Any build failure returns before File_Write_Atomic_Group, so no file is touched.
    if (kGroup[i].build(&img[i], list, count) != 0) return 1;
    files[i] = FileImage{kRefTables[kGroup[i].id].file, img[i].buf.get(), kRefTables[kGroup[i].id].file_size};
  }
  const int rc = File_Write_Atomic_Group(dir, files, kN);
  // Called before rc is checked, so cached copies are dropped after a failed write too.
  Ref_Tables_Changed();
  if (rc != 0) return Log_Sw(TID_REF, POS0_PREFIX, P_WRITE, 0xFF, LOG_ID_FOLLOW, "group");
  return 0;
}
