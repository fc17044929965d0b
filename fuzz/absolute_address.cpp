// Fuzz target: absolute-address parsing, which every server address in the settings goes
// through before a request is made. What it accepts must be a safe, stable address.
#include <string>

#include "FuzzSupport.h"
#include "platform/Http.h"

using platform::Url;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<Url> url = Url::TryParseAbsolute(lunder_fuzz::AsText(data, size));
  if (!url) return 0;
  FUZZ_CHECK(url->scheme == "http" || url->scheme == "https", "only web schemes");
  FUZZ_CHECK(!url->host.empty(), "a host is present");
  FUZZ_CHECK(url->port >= 1 && url->port <= 65535, "the port is a port");
  FUZZ_CHECK(!url->path.empty() && url->path[0] == '/', "the path is absolute");

  const std::string text = url->ToString();
  for (unsigned char c : text) FUZZ_CHECK(c > 0x20 && c < 0x7f, "the address has no blanks, controls or raw bytes");
  // Normalising twice changes nothing.
  const std::optional<Url> again = Url::TryParseAbsolute(text);
  FUZZ_CHECK(again.has_value(), "the normalised form parses");
  FUZZ_CHECK(again->ToString() == text, "the normalised form is stable");
  FUZZ_CHECK(again->host == url->host && again->port == url->port && again->path == url->path,
             "the normalised form means the same address");
  return 0;
}
