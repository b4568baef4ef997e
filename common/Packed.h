// Helpers for the packed, little-endian layouts that go to files, events and
// the serial line.  Structures are declared inside SIDECAR_PACKED_BEGIN/END and
// checked with static_assert on size and field offsets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#define SIDECAR_PACKED_BEGIN _Pragma("pack(push, 1)")
#define SIDECAR_PACKED_END _Pragma("pack(pop)")

// Check a packed field's offset at compile time.
#define SIDECAR_OFFSET(type, field, off) \
  static_assert(offsetof(type, field) == (off), #type "." #field " offset")

namespace sidecar {

inline uint16_t get_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get_le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t get_be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void put_le16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// Copy a C string into a fixed field of n bytes; the result is always
// NUL-terminated inside the field and the rest is zero.  Returns false when the
// text did not fit (it is then cut) so callers can refuse instead.
inline bool copy_field(char* dst, size_t n, const char* src) {
  if (n == 0) return false;
  size_t len = strnlen(src, n);
  bool fits = len < n;
  if (!fits) len = n - 1;
  memset(dst, 0, n);
  memcpy(dst, src, len);
  return fits;
}

// "dir/name" into out (cap bytes); false, with out untouched, when it does not fit.
inline bool join_path(char* out, size_t cap, const char* dir, const char* name) {
  size_t a = strlen(dir), b = strlen(name);
  if (a + 1 + b + 1 > cap) return false;
  memcpy(out, dir, a);
  out[a] = '/';
  memcpy(out + a + 1, name, b + 1);
  return true;
}

}  // namespace sidecar
