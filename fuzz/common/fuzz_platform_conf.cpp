// Feeds arbitrary text to the Platform.conf parser.
#include <cstdint>
#include <string>

#include "platform/PlatformConf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlatformConf c;
  // The whole input becomes the text, so embedded NUL bytes and missing line ends reach the
  // parser.
  c.Parse(std::string(reinterpret_cast<const char*>(data), size));
  (void)c.GetInt("card.mode", 0);
  (void)c.Path("card.dir", "card");
  (void)c.Get("test.time_scale", "1");
  (void)c.GetInt("trace.recv", 0);
  // Each warning's text is read so that Check's results are used.
  for (const PlatformConfWarning& w : c.Check()) (void)w.text.size();
  return 0;
}
