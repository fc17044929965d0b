// ReportMessageBuilder: the fluent assembly of one error report. Steps given nothing to
// add leave the report as it was, so callers can chain optional parts unconditionally.
#include "ostrel/reporting/ReportMessageBuilder.h"

#include "engine/Device.h"
#include "engine/Exception.h"

namespace Ostrel::ToolkitLibrary {

namespace {
// Fills one report step by step: each setter writes into the Details of message_ and returns the
// builder, so calls can be chained and a later value replaces an earlier one. The error record
// comes either from a log entry's texts or from an engine exception, through the two
// SetExceptionDetails overloads. Missing and zero-length texts count alike wherever this helper is
// used.
bool Empty(const std::optional<std::string>& s) { return !s || s->empty(); }
}  // namespace

ReportMessageBuilder& ReportMessageBuilder::SetMachineName(std::optional<std::string> machineName) {
  // Assigned without a test, so an absent name clears one set earlier.
  message_->Details->MachineName = std::move(machineName);
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetExceptionDetails(const std::optional<std::string>& message,
                                                                const std::optional<std::string>& stackTrace) {
  // Either text is enough for a record; with a message but a null trace, the parser supplies a
  // single "none" line.
  if (!Empty(message) || !Empty(stackTrace))
    message_->Details->Error = std::make_shared<ReportErrorMessage>(message, stackTrace);
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetExceptionDetails(const engine::Exception* exception) {
  if (exception) message_->Details->Error = std::make_shared<ReportErrorMessage>(*exception);
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetEnvironmentDetails() {
  // The device is queried here, inside the constructor, so the snapshot shows the state at this
  // call.
  message_->Details->Environment = std::make_shared<ReportEnvironmentMessage>();
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetBundleIdentifier() {
  message_->Details->BundleIdentifier = engine::Application::identifier();
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetVersion(const std::optional<std::string>& version) {
  // An absent version is replaced by a fixed text, which also overwrites a version set before.
  message_->Details->Version = Empty(version) ? std::string("Not supplied") : *version;
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetCustomData(std::shared_ptr<ReportCustomData> customData) {
  if (customData) message_->Details->CustomData = std::move(customData);
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetTags(std::shared_ptr<ReportTags> tags) {
  if (tags) message_->Details->Tags = std::move(tags);
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetUser(std::shared_ptr<ReportIdentifierMessage> user) {
  if (user) message_->Details->User = std::move(user);
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetStackTraceString(const std::optional<std::string>& stacktrace) {
  if (!Empty(stacktrace)) message_->Details->StackTrace = *stacktrace;
  return *this;
}

ReportMessageBuilder& ReportMessageBuilder::SetStackTraceString(std::optional<std::string>&& stacktrace) {
  // Takes over the caller's text, so anything that reads the trace must run first: BuildFromLog
  // has SetExceptionDetails parse it before this step.
  if (!Empty(stacktrace)) message_->Details->StackTrace = std::move(stacktrace);
  return *this;
}

}  // namespace Ostrel::ToolkitLibrary
