/*
 * Converts the packed record (228 bytes) and the logbook settings section (284 bytes) to and from
 * the byte images kept in files. Each direction first copies the whole struct byte for byte, then
 * rewrites every 32-bit integer at its fixed offset in explicit little-endian order, so the
 * integers of the image do not depend on the host's byte order. Rog_Record_IsEmpty treats a record
 * as empty only when all 228 bytes are zero.
 */
#include "ctrlmain/logbook/LogRecord.h"

#include <cstring>

using sidecar::get_le32;
using sidecar::put_le32;

namespace {
// Offsets of the 32-bit integers in the record image.
constexpr size_t kU32Offsets[] = {52, 56, 60, 80, 84, 88};
}  // namespace

void Rog_Record_Put(const zb410q_rog_record& r, uint8_t out[ROG_RECORD_SIZE]) {
  memcpy(out, &r, ROG_RECORD_SIZE);
  const uint32_t v[] = {r.SelfRST, r.SelfCQZoneNo, r.SelfITUZ, r.OtherRST, r.OtherCQZoneNo, r.OtherITUZ};
  // v must list the fields in the same order as kU32Offsets; the offsets match the SIDECAR_OFFSET
  // checks in LogRecord.h.
  for (size_t i = 0; i < 6; ++i) put_le32(out + kU32Offsets[i], v[i]);
  // Only the image is changed; the struct keeps its reserve bytes.
  out[0] = out[1] = 0;  // never read, written as zero
}

void Rog_Record_Get(const uint8_t in[ROG_RECORD_SIZE], zb410q_rog_record* r) {
  memcpy(r, in, ROG_RECORD_SIZE);
  // Get spells out the same six offsets as kU32Offsets, so a change to one list must be made in
  // the other.
  r->SelfRST = get_le32(in + 52);
  r->SelfCQZoneNo = get_le32(in + 56);
  r->SelfITUZ = get_le32(in + 60);
  r->OtherRST = get_le32(in + 80);
  r->OtherCQZoneNo = get_le32(in + 84);
  r->OtherITUZ = get_le32(in + 88);
}

bool Rog_Record_IsEmpty(const zb410q_rog_record& r) {
  // Every byte counts, pads and reserve included: a record whose only nonzero byte is a pad is not
  // empty.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
  for (size_t i = 0; i < ROG_RECORD_SIZE; ++i)
    if (p[i]) return false;
  return true;
}

void Rog_Config_Get(const uint8_t in[284], zb410q_config_info* c) {
  memcpy(c, in, sizeof *c);
  for (int u = 0; u < 5; ++u) {
    // Each user block is 56 bytes from offset 4, e.g. user 2 at 116; the RST integers sit at +28
    // and +32 and the number integers at +36 and +44, while flags and cFixString keep their memcpy
    // bytes.
    const uint8_t* b = in + 4 + u * 56;
    auto& s = c->stRogBookConfigSetup[u];
    s.stRstSetup.ulMyRstInit = get_le32(b + 24 + 4);
    s.stRstSetup.ulYourRstInit = get_le32(b + 24 + 8);
    s.stNumberSetup.ulNuberInit = get_le32(b + 36);
    s.stNumberSetup.ulLastNumber = get_le32(b + 36 + 8);
  }
}

void Rog_Config_Put(const zb410q_config_info& c, uint8_t out[284]) {
  memcpy(out, &c, sizeof c);
  for (int u = 0; u < 5; ++u) {
    uint8_t* b = out + 4 + u * 56;
    const auto& s = c.stRogBookConfigSetup[u];
    put_le32(b + 24 + 4, s.stRstSetup.ulMyRstInit);
    put_le32(b + 24 + 8, s.stRstSetup.ulYourRstInit);
    put_le32(b + 36, s.stNumberSetup.ulNuberInit);
    put_le32(b + 36 + 8, s.stNumberSetup.ulLastNumber);
  }
}
