// IReportBuilder: the fluent steps through which an error report is assembled; each step
// changes the report under construction and returns the same builder so calls chain.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include "ostrel/reporting/ReportMessage.h"

namespace engine { class Exception; }

namespace Ostrel::ToolkitLibrary {

class IReportBuilder {
 public:
  virtual ~IReportBuilder() = default;

  virtual std::shared_ptr<ReportMessage> Build() = 0;
  virtual IReportBuilder& SetMachineName(std::optional<std::string> machineName) = 0;
  // No change when both texts are absent or empty.
  virtual IReportBuilder& SetExceptionDetails(const std::optional<std::string>& message,
                                              const std::optional<std::string>& stackTrace) = 0;
  // No change when exception is null.
  virtual IReportBuilder& SetExceptionDetails(const engine::Exception* exception) = 0;
  virtual IReportBuilder& SetEnvironmentDetails() = 0;
  virtual IReportBuilder& SetBundleIdentifier() = 0;
  // An absent or empty version is written "Not supplied".
  virtual IReportBuilder& SetVersion(const std::optional<std::string>& version) = 0;
  virtual IReportBuilder& SetCustomData(std::shared_ptr<ReportCustomData> customData) = 0;
  virtual IReportBuilder& SetTags(std::shared_ptr<ReportTags> tags) = 0;
  virtual IReportBuilder& SetUser(std::shared_ptr<ReportIdentifierMessage> user) = 0;
  virtual IReportBuilder& SetStackTraceString(const std::optional<std::string>& stacktrace) = 0;
};

}  // namespace Ostrel::ToolkitLibrary
