// ReportSendingMessageEventArgs: what a SendingMessage handler sees just before a report is
// serialised: the report itself (which it may change) and a flag that stops the send.
#pragma once
#include <memory>
#include "ostrel/reporting/ReportMessage.h"

namespace Ostrel::ToolkitLibrary {

struct ReportSendingMessageEventArgs {
  bool Cancel = false;
  std::shared_ptr<ReportMessage> Message;

  explicit ReportSendingMessageEventArgs(std::shared_ptr<ReportMessage> message) : Message(std::move(message)) {}
};

}  // namespace Ostrel::ToolkitLibrary
