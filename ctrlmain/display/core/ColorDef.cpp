#include "ctrlmain/display/core/ColorDef.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
uint16_t comp16(int v) { return uint16_t(((v % 256) + 256) % 256 * 257); }
}  // namespace

int ColorDef::Parse(const std::string& text,
                    const std::function<uint32_t(uint16_t, uint16_t, uint16_t)>& allocate) {
  int skipped = 0;
  ColorDefGroup* group = nullptr;  // current group section, null outside one
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, std::min<size_t>(end - pos, 255));
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const char* s = line.c_str();
    if (s[0] == '[') {
      if (strncmp(s + 1, "Color", 5) == 0) {
        group = nullptr;
        continue;
      }
      int num = 0;
      if (sscanf(s + 1, "%d", &num) != 1) {
        ++skipped;
        group = nullptr;
        continue;
      }
      groups_.push_back({num, {}});
      group = &groups_.back();
      continue;
    }
    if (group) {
      int n, c[COLOR_MODES];
      if (!strchr(s, '=') ||
          sscanf(s, "%d =%d ,%d ,%d ,%d ,%d", &n, &c[0], &c[1], &c[2], &c[3], &c[4]) != 6 || n < 1 ||
          n > 32767) {
        ++skipped;
        continue;
      }
      ColorDefElem e{int16_t(n - 1), {}};
      for (int i = 0; i < COLOR_MODES; ++i) e.color[i] = int16_t(c[i] - 1);
      group->elems.push_back(e);
      continue;
    }
    int n, r, g, b;
    if (strncmp(s, "Color", 5) != 0 || sscanf(s + 5, "%d =%d ,%d ,%d", &n, &r, &g, &b) != 4 || n < 1) {
      ++skipped;
      continue;
    }
    ColorDefColor col{n - 1, comp16(r), comp16(g), comp16(b), 0};
    if (allocate) col.pixel = allocate(col.red, col.green, col.blue);
    colors_.push_back(col);
  }
  return skipped;
}

bool ColorDef::Load(const std::string& path,
                    const std::function<uint32_t(uint16_t, uint16_t, uint16_t)>& allocate) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  Parse(ss.str(), allocate);
  return true;
}

const ColorDefColor* ColorDef::FindColor(int id) const {
  for (const auto& c : colors_)
    if (c.id == id) return &c;
  return nullptr;
}

uint32_t ColorDef::GetColorById(int id) const {
  const ColorDefColor* c = FindColor(id);
  return c ? c->pixel : 0;
}

uint32_t ColorDef::GetColor(int group, int elem, int mode) const {
  if (mode < 0 || mode >= COLOR_MODES) return 0;
  for (const auto& g : groups_) {
    if (g.num != group) continue;
    for (const auto& e : g.elems)
      if (e.id == elem) return GetColorById(e.color[mode]);
    return 0;
  }
  return 0;
}
