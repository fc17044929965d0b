// Fuzz target: the configuration server's reply, read into the reply envelope with the
// toolkit's configuration record and with a record of another shape, as a game that adds
// settings of its own would declare one; what would be stored must read back as the same
// record on the next launch.
#include <string>

#include "FuzzSupport.h"
#include "ostrel/initialiser/InitialiserResponse.h"
#include "ostrel/initialiser/InitialiserResponseDetails.h"
#include "ostrel/json/ToolkitJson.h"
// A game's own record: a field the toolkit's record does not have, of another type.
struct GameRecord {
  bool ShowPromoVideo = false;
  static constexpr auto Fields() {
    return std::tuple{Ostrel::ToolkitLibrary::Field("ShowPromoVideo", &GameRecord::ShowPromoVideo)};
  }
};

using namespace Ostrel::ToolkitLibrary;

namespace {

template <class T>
void ReadReply(const std::string& body) {
  std::shared_ptr<T> details;
  try {
    details = ToolkitJson::FromJson<InitialiserResponse<T>>(body).Details();
  } catch (const JsonException&) {
    return;  // the service logs this and ends the fetch
  }
  if (!details) return;
  const std::string stored = ToolkitJson::ToJson(*details);
  const auto again = ToolkitJson::TryFromJson<T>(stored);
  FUZZ_CHECK(again.has_value(), "the stored configuration reads back");
  FUZZ_CHECK(ToolkitJson::ToJson(*again) == stored, "the stored configuration reads back unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(lunder_fuzz::AsText(data, size));
  ReadReply<InitialiserResponseDetails>(body);
  ReadReply<GameRecord>(body);
  // A stored text that is garbage must read as "nothing stored", never fail the launch.
  (void)ToolkitJson::TryFromJson<InitialiserResponseDetails>(body);
  return 0;
}
