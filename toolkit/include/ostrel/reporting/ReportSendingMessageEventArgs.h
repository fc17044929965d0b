/// \file
/// ReportSendingMessageEventArgs: what a SendingMessage handler sees just before a report is
/// serialised: the report itself (which it may change) and a flag that stops the send.
#pragma once
#include <memory>
#include "ostrel/reporting/ReportMessage.h"

namespace Ostrel::ToolkitLibrary {

/// What a SendingMessage handler gets: the report, which it may change, and Cancel.
struct ReportSendingMessageEventArgs {
  /// Set by any handler: the report is not sent.
  bool Cancel = false;
  /// The report about to be serialised and sent.
  std::shared_ptr<ReportMessage> Message;

  /// For the report about to be sent.
  explicit ReportSendingMessageEventArgs(std::shared_ptr<ReportMessage> message) : Message(std::move(message)) {}
};

}  // namespace Ostrel::ToolkitLibrary
