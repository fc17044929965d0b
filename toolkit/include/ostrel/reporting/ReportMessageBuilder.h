/// \file
/// ReportMessageBuilder: the one implementation of IReportBuilder; New() starts a fresh
/// report stamped with the moment the builder was created.
#pragma once
#include <memory>
#include "ostrel/reporting/IReportBuilder.h"

namespace Ostrel::ToolkitLibrary {

/// Builds one report step by step: New(), then the Set... steps, then Build().
class ReportMessageBuilder final : public IReportBuilder {
 public:
  /// A builder of a new report, stamped now.
  static ReportMessageBuilder New() { return ReportMessageBuilder(); }

  std::shared_ptr<ReportMessage> Build() override { return message_; }
  ReportMessageBuilder& SetMachineName(std::optional<std::string> machineName) override;
  ReportMessageBuilder& SetExceptionDetails(const std::optional<std::string>& message,
                                            const std::optional<std::string>& stackTrace) override;
  ReportMessageBuilder& SetExceptionDetails(const engine::Exception* exception) override;
  ReportMessageBuilder& SetEnvironmentDetails() override;
  ReportMessageBuilder& SetBundleIdentifier() override;
  ReportMessageBuilder& SetVersion(const std::optional<std::string>& version) override;
  ReportMessageBuilder& SetCustomData(std::shared_ptr<ReportCustomData> customData) override;
  ReportMessageBuilder& SetTags(std::shared_ptr<ReportTags> tags) override;
  ReportMessageBuilder& SetUser(std::shared_ptr<ReportIdentifierMessage> user) override;
  ReportMessageBuilder& SetStackTraceString(const std::optional<std::string>& stacktrace) override;
  /// The same, taking the caller's text over instead of copying it.
  ReportMessageBuilder& SetStackTraceString(std::optional<std::string>&& stacktrace);

 private:
  ReportMessageBuilder() : message_(std::make_shared<ReportMessage>()) {}
  std::shared_ptr<ReportMessage> message_;
};

}  // namespace Ostrel::ToolkitLibrary
