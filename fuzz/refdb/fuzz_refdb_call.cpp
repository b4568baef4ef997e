// First byte even: the bytes are an Exact_Call_File; odd: a call sign typed
// by the operator, looked up over a small prefix table with a few exceptions.
// Checks that a parsed file's calls are upper-case call-sign characters and
// that a lookup's texts stay terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/Packed.h"
#include "ctrlmain/refdb/CallLookup.h"

namespace {

template <class T>
void table(std::unique_ptr<T, RefFree>& p) {
  p.reset(static_cast<T*>(calloc(1, sizeof(T))));
}

RefCallDb* make_db() {
  auto* out = new RefCallDb;
  RefPrefixDb db;
  table(db.prefix);
  table(db.entity);
  table(db.cqz);
  table(db.ituz);
  table(db.gl);
  const char* prefixes[] = {"DL", "EA8", "VK9X", "W", "UA", "UA9", "KH6", "VE", "F", "W4", "3D2", "9A"};
  int n = 0;
  for (const char* p : prefixes) {
    prefix_data& d = db.prefix->stData[n];
    sidecar::copy_field(d.ucPrefixString, 7, p);
    d.usEntity_NoOffset = uint16_t(n);
    d.usGL_NoOffset = uint16_t(n * 1000);
    d.usCountry_NoOffset = uint16_t(n % 2 ? COUNTRY_NONE : 5000);  // out of range: no name
    sidecar::copy_field(db.entity->stData[n].cEntity_Name, 34, p);
    ++n;
  }
  db.prefix->usPrefix_Num = uint16_t(n);
  out->prefixes.Build(std::move(db));
  const char text[] = "KC4AAA\t1\t2\t3\t4\t999\t0\r\nVK9X/W1AW\t60000\t60000\t60000\t60000\t60000\t60000\r\n";
  RefCall_Parse_Exact(text, sizeof text - 1, &out->exact);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static RefCallDb* db = make_db();
  const char* text = reinterpret_cast<const char*>(data + 1);
  size_t len = size - 1;
  if (data[0] % 2 == 0) {
    std::vector<RefExactCall> calls;
    if (RefCall_Parse_Exact(text, len, &calls) == 0)
      for (const RefExactCall& c : calls)
        for (const char* p = c.cCall; *p; ++p)
          if (!((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '/')) abort();
    return 0;
  }
  std::string call(text, len);  // NUL-terminated copy (may hold NULs inside)
  RefCallInfo info;
  if (RefCall_Lookup(*db, call.c_str(), &info) == 0) {
    if (strnlen(info.cMatch, sizeof info.cMatch) == sizeof info.cMatch) abort();
    if (strnlen(info.cEntity, sizeof info.cEntity) == sizeof info.cEntity) abort();
  }
  return 0;
}
