/// \file
/// OTAnalytics: the toolkit's wrapper of the analytics service, for applications: start it
/// with the user's consent, and record screens and custom events.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>
#include "engine/Routine.h"

namespace Ostrel::ToolkitLibrary {

/// Static wrapper over the analytics service: start it with consent, record screens and events.
struct OTAnalytics {
  /// Returns at once. Sets the external user id (when not empty), starts the service and,
  /// once it is up (on the main thread, through the routine runner), starts data collection
  /// when optIn. A consent-check failure ends quietly; any other failure is logged as an
  /// exception entry. Nothing reaches the caller.
  static void Initialise(const std::optional<std::string>& userId, bool optIn);
  /// The event "screen" with the one parameter "screenName".
  static void LogScreen(const std::string& name);
  /// Records a custom event with its parameters.
  static void LogEvent(const std::string& eventCategory, const std::map<std::string, nlohmann::ordered_json>& eventParameters);
  /// Asks the analytics service to send what it holds now.
  static void Flush();

 private:
  static engine::Routine FinishInitialise(engine::AsyncResult<std::exception_ptr> started, bool optIn);
};

}  // namespace Ostrel::ToolkitLibrary
