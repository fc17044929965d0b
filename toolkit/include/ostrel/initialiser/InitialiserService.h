/// \file
/// InitialiserService: fetches the application's remote configuration at start-up, keeps it
/// in the preference store, announces a newer application version and hands the interval
/// between interstitial advertisements to the advertising settings.
///
///   co_await InitialiserService::Instance()->InitialiseAsync();   // in a start-up routine
///   auto cfg = InitialiserService::Instance()->GetConfiguration<InitialiserResponseDetails>();
///
/// The routine always ends: the request has a deadline, and every failure is logged and
/// leaves the stored configuration as it was. An application with a configuration record of
/// its own uses the generic forms (the record declares its JSON keys through Fields()).
#pragma once
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "ostrel/initialiser/InitialiserResponse.h"
#include "ostrel/initialiser/InitialiserResponseDetails.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/routines/RoutineRunner.h"
#include "platform/Http.h"
#include "platform/NativeBridgeSingleton.h"
#include "platform/PlayerPrefs.h"

namespace Ostrel::ToolkitLibrary {

/// Fetches the application's configuration record at start-up, keeps it in the preference
/// store and hands it back as the application's own record type. One per application.
class InitialiserService : public platform::SingletonBehaviour<InitialiserService> {
 public:
  /// The preference key of the stored configuration.
  static constexpr const char* kConfigurationSettingsPref = "ConfigurationSettingsPref";
  /// A server that accepts the request and never answers must not hold start-up for ever.
  static constexpr std::chrono::milliseconds kRequestTimeout{10000};

  /// Fetches into the toolkit's own configuration record.
  engine::Routine InitialiseAsync();
  /// Fetches into an application's record type T; the toolkit still reads its own fields
  /// (version, ad_time) from the same reply.
  template <class T>
  engine::Routine InitialiseAsync();
  /// Starts InitialiseAsync<T>() on the toolkit's routine runner and returns at once.
  template <class T>
  void Initialise() {
    RoutineRunner::StartRoutine(InitialiseAsync<T>());
  }
  /// The configuration last received or stored, read as T; a default T when there is none.
  template <class T>
  T GetConfiguration();

  /// Raised when the server announces a newer application version. Any thread may add and
  /// remove handlers; they run on the main thread, inside the fetch.
  static engine::Event<>& NewVersionAvailableEvent();

  /// Compares two version texts of two to four dot-separated non-negative numbers; an absent
  /// part counts lower than any present one (1.2 < 1.2.0, 1.9 < 1.10). Negative when a < b.
  /// Throws engine::ArgumentException for text of another shape.
  static int CompareVersions(std::string_view a, std::string_view b);

 private:
  /// Reads the stored configuration and builds the request (form and deadline); nullopt,
  /// with the failure logged, when there is nothing to send it with (no settings).
  std::optional<platform::HttpRequest> PrepareRequest();
  static void ReportTransportError(const platform::HttpResponse& reply);
  static void ReportNoDetails();
  static void ReportFailure(const std::exception& failure);
  void StoreConfiguration(std::string json);
  /// Version announcement and advertising interval, from the toolkit's reading of the reply.
  void ApplyToolkitDetails(const std::string& body);

  std::optional<std::string> _downloadString;
};

template <class T>
engine::Routine InitialiserService::InitialiseAsync() {
  engine::Ref<InitialiserService> self(this);
  std::optional<platform::HttpRequest> request = PrepareRequest();
  if (!request) co_return;
  platform::HttpResponse reply = co_await platform::Http::PostForm(std::move(*request));
  if (!self) co_return;  // the service went away while the request was out
  if (!reply.ok()) {
    ReportTransportError(reply);
    co_return;
  }
  std::shared_ptr<T> details;
  try {
    details = ToolkitJson::FromJson<InitialiserResponse<T>>(reply.body).Details();
  } catch (const std::exception& failure) {
    ReportFailure(failure);
    co_return;
  }
  if (!details) {
    ReportNoDetails();
    co_return;
  }
  StoreConfiguration(ToolkitJson::ToJson(*details));
  ApplyToolkitDetails(reply.body);
}

template <class T>
T InitialiserService::GetConfiguration() {
  if (!_downloadString || _downloadString->empty())
    _downloadString = platform::PlayerPrefs::GetString(kConfigurationSettingsPref, "");
  if (std::optional<T> parsed = ToolkitJson::TryFromJson<T>(*_downloadString)) return std::move(*parsed);
  return T{};
}

}  // namespace Ostrel::ToolkitLibrary
