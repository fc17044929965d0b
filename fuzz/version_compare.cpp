// Fuzz target: version comparison, on the server's version text against the running one.
// Two texts per input, split at the first line feed; the order must be a real order.
#include <string>

#include "FuzzSupport.h"
#include "engine/Exception.h"
#include "ostrel/initialiser/InitialiserService.h"

using Ostrel::ToolkitLibrary::InitialiserService;

namespace {

// nullopt when the text is not a version (the only failure the service expects).
std::optional<int> Compare(std::string_view a, std::string_view b) {
  try {
    const int r = InitialiserService::CompareVersions(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  } catch (const engine::ArgumentException&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = lunder_fuzz::AsText(data, size);
  const std::size_t nl = input.find('\n');
  const std::string_view a = input.substr(0, nl);
  const std::string_view b = nl == std::string_view::npos ? std::string_view("1.0") : input.substr(nl + 1);

  const auto ab = Compare(a, b), ba = Compare(b, a);
  FUZZ_CHECK(ab.has_value() == ba.has_value(), "validity does not depend on the side");
  if (ab) FUZZ_CHECK(*ab == -*ba, "swapping the sides flips the result");
  if (const auto aa = Compare(a, a)) FUZZ_CHECK(*aa == 0, "a version equals itself");
  // Transitivity against a fixed third version.
  if (ab && *ab <= 0) {
    const auto bc = Compare(b, "1.10.2");
    const auto ac = Compare(a, "1.10.2");
    if (bc && ac && *bc <= 0) FUZZ_CHECK(*ac <= 0, "the order is transitive");
  }
  return 0;
}
