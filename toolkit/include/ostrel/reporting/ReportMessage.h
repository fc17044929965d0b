// ReportMessage: the root of one error report document and its details record; the one
// definition of what the reporting server receives (every key present, null when absent).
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

// Report times travel as ISO 8601 UTC text with up to seven fraction digits, trailing zeros
// dropped: "2001-09-09T01:46:40.5Z".
template <>
struct JsonAdapter<std::chrono::system_clock::time_point> {
  static void Write(Json& out, const std::chrono::system_clock::time_point& v);
  static void Read(const Json& in, std::chrono::system_clock::time_point& v);
};

// Caller-supplied key/value data; values keep their own JSON kinds, keys their order.
using ReportCustomData = nlohmann::ordered_map<std::string, nlohmann::ordered_json>;
using ReportTags = std::vector<std::string>;

struct ReportMessageDetails {
  std::optional<std::string> MachineName;
  std::optional<std::string> Version;
  std::optional<std::string> BundleIdentifier;
  std::shared_ptr<ReportErrorMessage> Error;
  std::shared_ptr<ReportEnvironmentMessage> Environment;
  std::shared_ptr<ReportTags> Tags;              // the caller's list itself
  std::shared_ptr<ReportCustomData> CustomData;  // the caller's map itself
  std::shared_ptr<ReportIdentifierMessage> User;
  std::optional<std::string> StackTrace;         // raw text of a log entry's trace

  static constexpr auto Fields() {
    using M = ReportMessageDetails;
    return std::tuple{Field("MachineName", &M::MachineName), Field("Version", &M::Version),
                      Field("BundleIdentifier", &M::BundleIdentifier), Field("Error", &M::Error),
                      Field("Environment", &M::Environment), Field("Tags", &M::Tags),
                      Field("CustomData", &M::CustomData), Field("User", &M::User),
                      Field("StackTrace", &M::StackTrace)};
  }
};

struct ReportMessage {
  std::chrono::system_clock::time_point OccurredOn;
  std::shared_ptr<ReportMessageDetails> Details;

  // Stamped with the current UTC time, with empty details.
  ReportMessage();

  static constexpr auto Fields() {
    using M = ReportMessage;
    return std::tuple{Field("OccurredOn", &M::OccurredOn), Field("Details", &M::Details)};
  }
};

}  // namespace Ostrel::ToolkitLibrary
