// Fuzz target: ToolkitJson::FromJson<T> over a record with every kind the toolkit stores
// (numbers of each width, texts, absent values, lists, maps, nested and shared records,
// enumerations, raw JSON). Whatever it accepts must write back to text it accepts again.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "JsonSupport.h"
#include "ostrel/json/ToolkitJson.h"

using namespace Ostrel::ToolkitLibrary;

namespace {

// The underlying type is fixed as int, so in C++ this enum can hold any int, such as 7, named or
// not.
enum class Mode : int { Off = 0, On = 1, Auto = 2 };

// Everything holds this record directly, behind a shared pointer and as map values, and one
// RoundTrip below reads a bare list of it.
struct Inner {
  std::optional<std::string> name;
  int count = 0;
  std::vector<std::optional<std::string>> tags;
  static constexpr auto Fields() {
    return std::tuple{Field("name", &Inner::name), Field("count", &Inner::count), Field("tags", &Inner::tags)};
  }
};

struct Everything {
  bool flag = false;
  int i32 = 0;
  std::int64_t i64 = 0;
  std::uint32_t u32 = 0;
  std::uint8_t u8 = 0;
  std::int16_t i16 = 0;
  float f = 0;
  double d = 0;
  std::string text;
  std::optional<std::string> maybeText;
  std::optional<int> maybeInt;
  std::vector<double> numbers;
  std::vector<std::vector<int>> grid;
  std::map<std::string, double> table;
  std::map<std::string, std::shared_ptr<Inner>> byName;
  std::shared_ptr<Inner> shared;
  Inner nested;
  Mode mode = Mode::Off;
  Json raw;
  // Ties each JSON key to a member pointer. A member added above needs its own entry here, as
  // nothing else in the record gives its key.
  static constexpr auto Fields() {
    using E = Everything;
    return std::tuple{Field("flag", &E::flag),     Field("i32", &E::i32),       Field("i64", &E::i64),
                      Field("u32", &E::u32),       Field("u8", &E::u8),         Field("i16", &E::i16),
                      Field("f", &E::f),           Field("d", &E::d),           Field("text", &E::text),
                      Field("maybeText", &E::maybeText), Field("maybeInt", &E::maybeInt),
                      Field("numbers", &E::numbers), Field("grid", &E::grid),   Field("table", &E::table),
                      Field("byName", &E::byName), Field("shared", &E::shared), Field("nested", &E::nested),
                      Field("mode", &E::mode),     Field("raw", &E::raw)};
  }
};

// A refusal by the first read ends the test quietly, but a refusal by the second is a failure,
// since that text came from the toolkit's own writer. Texts are compared, not values, so T needs
// no equality operator.
template <class T>
void RoundTrip(std::string_view text) {
  T value;
  try {
    value = ToolkitJson::FromJson<T>(text);
  } catch (const JsonException&) {
    return;
  }
  const std::string written = ToolkitJson::ToJson(value);
  FUZZ_CHECK(!ToolkitJson::FromJson(written).is_discarded(), "written text is JSON");
  // This looks at the value tree because the written text already has null in place of such
  // numbers. A float ends at about 3.4e38, so a number like 1e39, finite as a double, may not stay
  // finite in f.
  if (lunder_fuzz::HasNonFinite(ToolkitJson::ToJsonValue(value))) return;
  T again;
  try {
    again = ToolkitJson::FromJson<T>(written);
  } catch (const JsonException& e) {
    // Printed before the check, which aborts with only its fixed message and would lose the reason
    // and the text.
    std::fprintf(stderr, "%s\nwritten: %s\n", e.what(), written.c_str());
    FUZZ_CHECK(false, "what was written reads back");
  }
  FUZZ_CHECK(ToolkitJson::ToJson(again) == written, "reading back changes nothing");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = lunder_fuzz::AsText(data, size);
  RoundTrip<Everything>(text);
  RoundTrip<std::shared_ptr<Everything>>(text);
  RoundTrip<std::vector<Inner>>(text);
  RoundTrip<std::map<std::string, int>>(text);
  RoundTrip<std::optional<double>>(text);
  // The generic tree: any text is JSON or a JsonException, nothing else.
  try {
    // Only JsonException counts as a refusal here; an exception of another type escapes and ends
    // the run.
    const Json tree = ToolkitJson::FromJson(text);
    FUZZ_CHECK(!ToolkitJson::FromJson(ToolkitJson::ToJsonString(tree)).is_discarded(), "tree writes as JSON");
  } catch (const JsonException&) {
  }
  return 0;
}
