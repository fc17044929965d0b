// InitialiserService: the non-generic steps of the start-up configuration fetch (form,
// storage, version announcement, advertising interval) and the version comparison.
#include "ostrel/initialiser/InitialiserService.h"

#include <array>
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Exception.h"
#include "ostrel/debugger/OTDebug.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "ostrel/utilities/Utilities.h"

namespace Ostrel::ToolkitLibrary {

namespace {

// Builds the configuration request, stores the text of a configuration and applies its details to
// the toolkit. PrepareRequest reads the stored text to tell the server which configuration is
// already held, and StoreConfiguration replaces that text, both through the same preference key
// and _downloadString. ApplyToolkitDetails parses a reply body, compares versions to decide on
// raising the new-version event, then sets the advertising interval.
constexpr const char* kLastVersionCheckedPref = "LastVersionChecked";

// Up to four parts; -1 marks an absent one so that it sorts below every present part.
std::array<long long, 4> ParseVersion(std::string_view text) {
  // "1.2" becomes {1, 2, -1, -1}, so it compares lower than "1.2.0".
  std::array<long long, 4> parts{-1, -1, -1, -1};
  auto fail = [&text]() {
    throw engine::ArgumentException("Version text \"" + std::string(text) +
                                    "\" is not two to four dot-separated non-negative numbers");
  };
  std::size_t count = 0, start = 0;
  for (;;) {
    std::size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Rejects an empty part, as in "1..2" or "1.", and stops a fifth part before it could be
    // written past the array.
    if (part.empty() || count == parts.size()) fail();
    long long v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') fail();
      v = v * 10 + (c - '0');
      // Tested after each digit, so v cannot overflow however long the part is; 2147483647 is the
      // largest accepted.
      if (v > INT32_MAX) fail();
    }
    parts[count++] = v;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count < 2) fail();
  return parts;
}

}  // namespace

engine::Routine InitialiserService::InitialiseAsync() { co_await InitialiseAsync<InitialiserResponseDetails>(); }

engine::Event<>& InitialiserService::NewVersionAvailableEvent() {
  static engine::Event<> event;
  return event;
}

// Compares number by number, not as text: "1.10" is above "1.9" because 10 is above 9. Both texts
// are parsed first, so a malformed one throws and never compares as equal.
int InitialiserService::CompareVersions(std::string_view a, std::string_view b) {
  std::array<long long, 4> x = ParseVersion(a), y = ParseVersion(b);
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

std::optional<platform::HttpRequest> InitialiserService::PrepareRequest() {
  try {
    // Stays 0, and is sent as last_version, when nothing readable is stored.
    int last = 0;
    if (platform::PlayerPrefs::HasKey(kConfigurationSettingsPref)) {
      _downloadString = platform::PlayerPrefs::GetString(kConfigurationSettingsPref);
      // A stored text that no longer reads as a configuration is treated as none, so the
      // next reply can replace it instead of every start-up failing on it.
      if (auto stored = ToolkitJson::TryFromJson<InitialiserResponseDetails>(*_downloadString)) {
        last = stored->config_version;
      } else {
        OTDebug::LogWarning(std::string("[Initialiser] The stored configuration cannot be read; asking for a new one"));
      }
    }
    std::shared_ptr<ToolkitLibrarySettings> settings = ToolkitLibrarySettings::Instance();
    platform::HttpRequest request;
    request.url = settings->InitialiserSettings().ServerURL();
    request.fields = {{"api_key", settings->ApplicationSettings().ApiKey().value_or("")},
                      {"platform", Utilities::GetPlatform()},
                      {"last_version", std::to_string(last)}};
    request.timeout = kRequestTimeout;
    return request;
  } catch (const std::exception& failure) {
    // Logged here; the empty result tells the caller that there is no request to send.
    ReportFailure(failure);
    return std::nullopt;
  }
}

void InitialiserService::ReportTransportError(const platform::HttpResponse& reply) {
  std::string error = !reply.error.empty() ? reply.error : !reply.statusLine.empty() ? reply.statusLine : "request failed";
  OTDebug::LogError("[Initialiser] " + error);
}

void InitialiserService::ReportNoDetails() { OTDebug::LogError(std::string("[Initialiser] No configuration details")); }

void InitialiserService::ReportFailure(const std::exception& failure) {
  // An engine exception is logged as itself; any other keeps only its what() text.
  if (auto* e = dynamic_cast<const engine::Exception*>(&failure)) {
    engine::Debug::LogException(*e);
  } else {
    engine::Debug::LogException(engine::Exception(failure.what()));
  }
}

void InitialiserService::StoreConfiguration(std::string json) {
  _downloadString = std::move(json);
  // SetString comes before Save so that the saved preferences include the new text, which the next
  // PrepareRequest reads back.
  platform::PlayerPrefs::SetString(kConfigurationSettingsPref, *_downloadString);
  platform::PlayerPrefs::Save();
}

// Standard exceptions end here in the log; one thrown during the version check also skips the
// advertising interval, which is set last.
void InitialiserService::ApplyToolkitDetails(const std::string& body) {
  try {
    std::shared_ptr<InitialiserResponseDetails> d =
        ToolkitJson::FromJson<InitialiserResponse<InitialiserResponseDetails>>(body).Details();
    if (!d) return;
    std::shared_ptr<ToolkitLibrarySettings> settings = ToolkitLibrarySettings::Instance();

    if (settings->InitialiserSettings().GameUpdatePromptPrompt() && d->version && !d->version->empty()) {
      const std::string app = engine::Application::version();
      const std::string& srv = *d->version;
      // With no stored value, seen equals the running version, so the second test below holds back
      // no higher server version.
      const std::string seen = platform::PlayerPrefs::GetString(kLastVersionCheckedPref, app);
      // With app 1.2 and server 1.10 the event is raised, unless the stored text is also 1.10.
      if (CompareVersions(srv, app) > 0 && srv != seen) NewVersionAvailableEvent().Raise();
    }

    if (settings->AdvertisingSettings().IsEnabled())
      settings->AdvertisingSettings().SetAdTime(static_cast<float>(d->ad_time));
  } catch (const std::exception& failure) {
    ReportFailure(failure);
  }
}

}  // namespace Ostrel::ToolkitLibrary
