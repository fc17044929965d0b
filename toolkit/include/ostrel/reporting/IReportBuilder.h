/// \file
/// IReportBuilder: the fluent steps through which an error report is assembled; each step
/// changes the report under construction and returns the same builder so calls chain.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include "ostrel/reporting/ReportMessage.h"

namespace engine { class Exception; }

namespace Ostrel::ToolkitLibrary {

/// The fluent steps that fill a report; each returns the builder.
class IReportBuilder {
 public:
  /// Builders are used through this interface.
  virtual ~IReportBuilder() = default;

  /// The report built so far.
  virtual std::shared_ptr<ReportMessage> Build() = 0;
  /// The device's name.
  virtual IReportBuilder& SetMachineName(std::optional<std::string> machineName) = 0;
  /// No change when both texts are absent or empty.
  virtual IReportBuilder& SetExceptionDetails(const std::optional<std::string>& message,
                                              const std::optional<std::string>& stackTrace) = 0;
  /// No change when exception is null.
  virtual IReportBuilder& SetExceptionDetails(const engine::Exception* exception) = 0;
  /// A snapshot of the device now.
  virtual IReportBuilder& SetEnvironmentDetails() = 0;
  /// The application's package identifier.
  virtual IReportBuilder& SetBundleIdentifier() = 0;
  /// An absent or empty version is written "Not supplied".
  virtual IReportBuilder& SetVersion(const std::optional<std::string>& version) = 0;
  /// The caller's map itself, not a copy.
  virtual IReportBuilder& SetCustomData(std::shared_ptr<ReportCustomData> customData) = 0;
  /// The caller's list itself, not a copy.
  virtual IReportBuilder& SetTags(std::shared_ptr<ReportTags> tags) = 0;
  /// The person using the application.
  virtual IReportBuilder& SetUser(std::shared_ptr<ReportIdentifierMessage> user) = 0;
  /// The raw stack-trace text of a log entry; nothing changes when it is absent or empty.
  virtual IReportBuilder& SetStackTraceString(const std::optional<std::string>& stacktrace) = 0;
};

}  // namespace Ostrel::ToolkitLibrary
