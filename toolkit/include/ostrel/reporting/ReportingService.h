/// \file
/// ReportingService: turns every error and exception the application logs (and exceptions
/// handed to it) into an error report and posts it, fire-and-forget, to the reporting server.
///
///   ReportingService::Instance()->Initialise();        // from now on errors are reported
///   ReportingService::SendingMessage().Add(
///       [](ReportingService&, ReportSendingMessageEventArgs& e) { e.Cancel = IsNoise(*e.Message); });
///
/// Threads: log entries arrive on the thread that logged. Building a report, its duplicate
/// test, writing it out and preparing its request run on that thread in parallel with
/// others; the handlers and starting the request run under one lock, one report at a time.
/// Anything the service itself causes to be logged while it works on a thread (a handler
/// that logs an error, a failure it reports) is not turned into another report, so it can
/// neither deadlock nor recurse. SendingMessage handlers therefore run under that lock: they
/// must not wait for other threads that log errors.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "engine/Debug.h"
#include "engine/Event.h"
#include "engine/Exception.h"
#include "ostrel/reporting/ReportMessage.h"
#include "ostrel/reporting/ReportSendingMessageEventArgs.h"
#include "platform/NativeBridgeSingleton.h"

namespace Ostrel::ToolkitLibrary {

/// Turns logged errors and exceptions, and exceptions handed to Send, into error reports
/// posted to the reporting server. One per application, through Instance().
class ReportingService : public platform::SingletonBehaviour<ReportingService> {
 public:
  /// Handlers get the service and the report about to be sent.
  using SendingMessageEvent = engine::Event<ReportingService&, ReportSendingMessageEventArgs&>;

  ///@{
  /// Made by Instance(); unsubscribes from the log when it goes.
  ReportingService();
  ~ReportingService() override;
  ///@}

  /// Subscribes to the platform log. Calling it again subscribes again (the second copy of
  /// each report is a duplicate and is dropped).
  void Initialise();
  /// Builds a report of the exception and offers it; true when a request was started.
  bool Send(const engine::Exception& exception);

  /// Raised before each report is serialised; any thread may add and remove handlers.
  static SendingMessageEvent& SendingMessage();

  /// 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes.
  static std::string Md5Sum(std::string_view strToEncrypt);

  /// Unsubscribes from the log; later entries are not reported.
  void OnDestroy() override;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace Ostrel::ToolkitLibrary
