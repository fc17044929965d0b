// ReportingService: screens each error report (sending flag, API key, duplicate key,
// SendingMessage handlers) and posts the survivors as a form, never waiting for the reply.
#include "ostrel/reporting/ReportingService.h"

#include <exception>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "engine/Device.h"
#include "engine/StackTrace.h"
#include "engine/Trace.h"
#include "ostrel/extensions/StringExtensions.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportMessageBuilder.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/Crypto.h"
#include "platform/Http.h"

namespace Ostrel::ToolkitLibrary {

namespace {

constexpr const char* kMissingKeyWarning = "ApiKey has not been provided, exception will not be logged";

// Set while this thread works inside the service. Whatever gets logged meanwhile (by a
// handler, by a failure the service reports, by the engine while the report is built) is
// not reported again: that is what keeps the service from re-entering its own lock or
// reporting its own failures without end.
thread_local int t_insideService = 0;

struct InsideService {
  InsideService() { ++t_insideService; }
  ~InsideService() { --t_insideService; }
  InsideService(const InsideService&) = delete;
  InsideService& operator=(const InsideService&) = delete;
};

void LogFailure(const std::exception& failure) {
  if (auto* e = dynamic_cast<const engine::Exception*>(&failure)) {
    engine::Debug::LogException(*e);
  } else {
    engine::Debug::LogException(engine::Exception(failure.what()));
  }
}

}  // namespace

// The state the log handler needs. Handlers hold it by shared pointer, so a log entry that
// is being handled on another thread while the service is destroyed still finds it alive.
struct ReportingService::Core {
  std::mutex mutex;
  ReportingService* owner = nullptr;  // null once the service is gone
  bool _isSending = false;
  std::unordered_set<std::string> _prevouslyReported;
  std::vector<engine::EventToken> subscriptions;

  void OnLogMessage(const std::string& message, const std::string& stackTrace, engine::LogType type);
  void OnLogEntry(const std::shared_ptr<Core>& self, const std::string& message, const engine::CapturedStack& stack,
                  engine::LogType type);
  bool Send(std::shared_ptr<ReportMessage> reportMessage);
  bool AlreadyReported(const std::string& key);

 private:
  bool ValidateApiKey(const std::optional<std::string>& apiKey);
  bool OnSendingMessage(std::shared_ptr<ReportMessage>& message);
  void SendWebRequest(const std::string& message, const std::string& apiKey);
};

namespace {

// Stack lines all show as the same text, so the key is the message plus the line count.
std::string DuplicateKey(const std::string& message, const std::optional<std::vector<ReportErrorStackTraceLineMessage>>& lines) {
  return ReportingService::Md5Sum(message + StringExtensions::ToStringFull(lines));
}

// The key a log entry's report will have, from the entry's text alone: as many lines as
// the log trace parser keeps (one per non-blank line).
std::string LogDuplicateKey(const std::string& message, const std::string& stackTrace) {
  const std::size_t count = ReportErrorMessage::LogStackTraceLineCount(stackTrace);
  return DuplicateKey(message, std::vector<ReportErrorStackTraceLineMessage>(count));
}

std::shared_ptr<ReportMessage> BuildFromLog(const std::string& message, const std::string& stackTrace,
                                            std::shared_ptr<ReportTags> tags,
                                            std::shared_ptr<ReportCustomData> customData) {
  return ReportMessageBuilder::New()
      .SetEnvironmentDetails()
      .SetBundleIdentifier()
      .SetMachineName(engine::SystemInfo::deviceName())
      .SetExceptionDetails(message, stackTrace)
      .SetVersion(engine::Application::version())
      .SetTags(std::move(tags))
      .SetCustomData(std::move(customData))
      .SetStackTraceString(stackTrace)
      .Build();
}

std::shared_ptr<ReportMessage> BuildFromException(const engine::Exception& exception,
                                                  std::shared_ptr<ReportTags> tags,
                                                  std::shared_ptr<ReportCustomData> customData) {
  return ReportMessageBuilder::New()
      .SetEnvironmentDetails()
      .SetMachineName(engine::SystemInfo::deviceName())
      .SetExceptionDetails(&exception)
      .SetVersion(engine::Application::version())
      .SetBundleIdentifier()
      .SetTags(std::move(tags))
      .SetCustomData(std::move(customData))
      .Build();
}

}  // namespace

void ReportingService::Core::OnLogMessage(const std::string& message, const std::string& stackTrace,
                                          engine::LogType type) {
  if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
  if (t_insideService > 0) return;
  InsideService inside;
  // A failure here must not escape into the code that merely logged an error.
  try {
    // A repeat is told from the entry's text before anything is built for it.
    if (AlreadyReported(LogDuplicateKey(message, stackTrace))) return;
    Send(BuildFromLog(message, stackTrace, nullptr, nullptr));
  } catch (...) {
  }
}

// An entry whose frames were never seen before is not looked up on the thread that logged
// it: the lookup reads line tables and takes milliseconds. What can be told without the
// frames is told here (a service gone, sending over for the run, no API key and its
// warning); the rest follows on the stack thread, as it would have here. An entry whose
// frames are all known goes through at once, even past one still waiting for its frames:
// a run that logs errors in a loop must not pile them up behind the stack thread.
void ReportingService::Core::OnLogEntry(const std::shared_ptr<Core>& self, const std::string& message,
                                        const engine::CapturedStack& stack, engine::LogType type) {
  if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
  if (t_insideService > 0) return;
  // A traced run keeps every event in the frame it belongs to: there the frames are looked
  // up now, and the report posted (and traced) in the frame that logged it.
  if (const std::string* text = engine::Trace::Enabled() ? &stack.LogText() : stack.TryLogText()) {
    OnLogMessage(message, *text, type);
    return;
  }
  {
    InsideService inside;
    try {
      std::lock_guard lock(mutex);
      if (!owner || _isSending) return;
      if (!ValidateApiKey(ToolkitLibrarySettings::Instance()->ApplicationSettings().ApiKey())) return;
    } catch (...) {
      return;
    }
  }
  stack.WhenResolved([self, message, type](const std::string& text) { self->OnLogMessage(message, text, type); });
}

// True only where Send would refuse the report as a repeat and do nothing else: a missing
// API key is left to Send, which warns about it.
bool ReportingService::Core::AlreadyReported(const std::string& key) {
  std::optional<std::string> apiKey = ToolkitLibrarySettings::Instance()->ApplicationSettings().ApiKey();
  if (!apiKey || apiKey->empty()) return false;
  std::lock_guard lock(mutex);
  return _prevouslyReported.contains(key);
}

bool ReportingService::Core::Send(std::shared_ptr<ReportMessage> reportMessage) {
  std::optional<std::string> apiKey;
  {
    std::lock_guard lock(mutex);
    if (!owner) return false;
    if (_isSending) return false;

    apiKey = ToolkitLibrarySettings::Instance()->ApplicationSettings().ApiKey();
    if (!ValidateApiKey(apiKey)) return false;

    // A report without an error record has nothing to tell duplicates apart by; it is not sent.
    const std::shared_ptr<ReportErrorMessage> error = reportMessage->Details->Error;
    if (!error) return false;
    std::string key = DuplicateKey(error->Message.value_or(""), error->StackTrace);
    if (!_prevouslyReported.insert(std::move(key)).second) return false;

    if (!OnSendingMessage(reportMessage)) return false;
  }

  // The report is this thread's own by now: writing it out holds up no other thread that logs.
  std::string json;
  try {
    json = ToolkitJson::ToJson(*reportMessage);
  } catch (const std::exception& failure) {
    LogFailure(failure);
    return false;
  }

  std::lock_guard lock(mutex);
  // A send that failed meanwhile on another thread ends sending for the run, as it would
  // have had it come first.
  if (!owner || _isSending) return false;
  _isSending = true;
  SendWebRequest(json, *apiKey);
  return true;
}

bool ReportingService::Core::ValidateApiKey(const std::optional<std::string>& apiKey) {
  if (apiKey && !apiKey->empty()) return true;
  engine::Debug::LogWarning(kMissingKeyWarning);
  return false;
}

bool ReportingService::Core::OnSendingMessage(std::shared_ptr<ReportMessage>& message) {
  SendingMessageEvent& event = SendingMessage();
  if (event.Empty()) return true;
  ReportSendingMessageEventArgs args(message);
  event.Raise(*owner, args);
  if (args.Cancel || !args.Message) return false;
  message = args.Message;
  return true;
}

void ReportingService::Core::SendWebRequest(const std::string& message, const std::string& apiKey) {
  try {
    std::vector<platform::HttpField> form{{"report", message}, {"api_key", apiKey}};
    const std::string address = ToolkitLibrarySettings::Instance()->ReportingSettings().ServerURL();
    std::optional<platform::Url> url = platform::Url::TryParseAbsolute(address);
    if (!url)
      throw engine::Exception("UriFormatException", "System.UriFormatException",
                              "Invalid URI: the reporting server address is not an absolute http(s) address: \"" +
                                  address + "\"");
    platform::HttpRequest request;
    request.url = url->ToString();
    request.fields = std::move(form);
    platform::Http::PostFormAndForget(std::move(request));
    _isSending = false;
  } catch (const std::exception& failure) {
    // _isSending stays set: no further report is sent in this run.
    LogFailure(failure);
  }
}

ReportingService::ReportingService() : core_(std::make_shared<Core>()) { core_->owner = this; }

ReportingService::~ReportingService() { OnDestroy(); }

void ReportingService::OnDestroy() {
  std::vector<engine::EventToken> subscriptions;
  {
    std::lock_guard lock(core_->mutex);
    core_->owner = nullptr;
    subscriptions.swap(core_->subscriptions);
  }
  for (engine::EventToken t : subscriptions) engine::Debug::RemoveEntryHandler(t);
}

void ReportingService::Initialise() {
  std::shared_ptr<Core> core = core_;
  engine::EventToken token = engine::Debug::AddEntryHandler(
      [core](const std::string& message, const engine::CapturedStack& stack, engine::LogType type) {
        core->OnLogEntry(core, message, stack, type);
      });
  std::lock_guard lock(core_->mutex);
  core_->subscriptions.push_back(token);
}

bool ReportingService::Send(const engine::Exception& exception) {
  if (t_insideService > 0) return false;
  InsideService inside;
  return core_->Send(BuildFromException(exception, nullptr, nullptr));
}

ReportingService::SendingMessageEvent& ReportingService::SendingMessage() {
  static SendingMessageEvent event;
  return event;
}

std::string ReportingService::Md5Sum(std::string_view strToEncrypt) {
  std::string hex = platform::Crypto::Md5Hex(strToEncrypt);
  if (hex.size() < 32) hex.insert(0, 32 - hex.size(), '0');
  return hex;
}

}  // namespace Ostrel::ToolkitLibrary
