/// \file
/// ReportMessage: the root of one error report document and its details record; the one
/// definition of what the reporting server receives (every key present, null when absent).
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportEnvironmentMessage.h"
#include "ostrel/reporting/ReportErrorMessage.h"
#include "ostrel/reporting/ReportIdentifierMessage.h"

namespace Ostrel::ToolkitLibrary {

/// Report times travel as ISO 8601 UTC text with up to seven fraction digits, trailing zeros
/// dropped: "2001-09-09T01:46:40.5Z".
/// Date-times as ISO 8601 UTC text with up to seven fraction digits ("...T10:20:30.5Z").
template <>
struct JsonAdapter<std::chrono::system_clock::time_point> {
  /// Writes the text form.
  static void Write(Json& out, const std::chrono::system_clock::time_point& v);
  /// Reads the text form; JsonException for anything else.
  static void Read(const Json& in, std::chrono::system_clock::time_point& v);
};

/// Caller-supplied key/value data; values keep their own JSON kinds, keys their order.
using ReportCustomData = nlohmann::ordered_map<std::string, nlohmann::ordered_json>;
/// Caller-supplied tags.
using ReportTags = std::vector<std::string>;

/// What a report says: where it comes from, the error, the device, and the caller's extras.
struct ReportMessageDetails {
  /// The device's name.
  std::optional<std::string> MachineName;
  /// The application's version; "Not supplied" when it has none.
  std::optional<std::string> Version;
  /// The application's package identifier.
  std::optional<std::string> BundleIdentifier;
  /// The error reported.
  std::shared_ptr<ReportErrorMessage> Error;
  /// The device when the report was built.
  std::shared_ptr<ReportEnvironmentMessage> Environment;
  std::shared_ptr<ReportTags> Tags;              ///< the caller's list itself
  std::shared_ptr<ReportCustomData> CustomData;  ///< the caller's map itself
  /// The person using the application; the reporting service leaves it null.
  std::shared_ptr<ReportIdentifierMessage> User;
  std::optional<std::string> StackTrace;         ///< raw text of a log entry's trace

  static constexpr auto Fields() {
    using M = ReportMessageDetails;
    return std::tuple{Field("MachineName", &M::MachineName), Field("Version", &M::Version),
                      Field("BundleIdentifier", &M::BundleIdentifier), Field("Error", &M::Error),
                      Field("Environment", &M::Environment), Field("Tags", &M::Tags),
                      Field("CustomData", &M::CustomData), Field("User", &M::User),
                      Field("StackTrace", &M::StackTrace)};
  }
};

/// One error report, the document posted to the reporting server.
struct ReportMessage {
  /// When the report was begun (UTC).
  std::chrono::system_clock::time_point OccurredOn;
  /// Everything else.
  std::shared_ptr<ReportMessageDetails> Details;

  /// Stamped with the current UTC time, with empty details.
  ReportMessage();

  static constexpr auto Fields() {
    using M = ReportMessage;
    return std::tuple{Field("OccurredOn", &M::OccurredOn), Field("Details", &M::Details)};
  }
};

}  // namespace Ostrel::ToolkitLibrary
