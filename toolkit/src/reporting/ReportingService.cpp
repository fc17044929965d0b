// ReportingService: screens each error report (sending flag, API key, duplicate key,
// SendingMessage handlers) and posts the survivors as a form, never waiting for the reply.
#include "ostrel/reporting/ReportingService.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <cstring>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <vector>

#include "engine/BriefLock.h"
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

namespace {

// A report's duplicate key: the MD5 of its text, kept as the digest's bytes.
using DuplicateKey = platform::Md5::Digest;
struct DuplicateKeyHash {
  std::size_t operator()(const DuplicateKey& key) const {
    std::size_t h;
    std::memcpy(&h, key.data(), sizeof h);
    return h;
  }
};

// The keys reported so far, spread over shards by a byte of the digest, each with its own
// lock: every thread that logs looks its entry up here, and a repeat takes no other lock.
// Look-ups share a shard's lock, so threads repeating the same error never queue.
class ReportedKeys {
 public:
  using Entry = std::unordered_set<DuplicateKey, DuplicateKeyHash>::node_type;

  bool Contains(const DuplicateKey& key) {
    Shard& s = ShardOf(key);
    std::shared_lock lock(s.mutex);
    return s.keys.contains(key);
  }
  // The set's entry is allocated here, before any lock is taken.
  static Entry MakeEntry(const DuplicateKey& key) {
    std::unordered_set<DuplicateKey, DuplicateKeyHash> one;
    one.insert(key);
    return one.extract(one.begin());
  }
  // False when the key was there already.
  bool Insert(Entry entry) {
    Shard& s = ShardOf(entry.value());
    std::unique_lock lock(s.mutex);
    return s.keys.insert(std::move(entry)).inserted;
  }

 private:
  struct Shard {
    engine::BriefSharedMutex mutex;
    std::unordered_set<DuplicateKey, DuplicateKeyHash> keys;
  };
  Shard& ShardOf(const DuplicateKey& key) { return shards_[key.back() % shards_.size()]; }
  std::array<Shard, 16> shards_;
};

// A key already hashed for the entry a report is built from: the entry's message and the
// number of lines the log trace parser keeps from its trace (one per non-blank line).
struct KnownKey {
  std::string_view message;
  std::size_t lines;
  DuplicateKey key;
};

// A report written out and its request prepared, or what went wrong on the way.
struct ReadyReport {
  std::optional<platform::PreparedPost> post;
  std::exception_ptr writing;   // writing the JSON failed: the report is dropped
  std::exception_ptr starting;  // preparing the request failed: sending ends for the run
};

// The settings a report is sent with, read once for it.
struct SendSettings {
  std::optional<std::string> apiKey;
  std::string serverUrl;

  static SendSettings Current() {
    const std::shared_ptr<ToolkitLibrarySettings> settings = ToolkitLibrarySettings::Instance();
    return {settings->ApplicationSettings().ApiKey(), settings->ReportingSettings().ServerURL()};
  }
  bool HasApiKey() const { return apiKey && !apiKey->empty(); }
};

}  // namespace

// The state the log handler needs. Handlers hold it by shared pointer, so a log entry that
// is being handled on another thread while the service is destroyed still finds it alive.
// The lock covers the SendingMessage handlers (one report at a time) and the service's own
// set-up and end; a report is screened, written out and handed off without it.
struct ReportingService::Core {
  std::mutex mutex;
  ReportingService* owner = nullptr;  // null once the service is gone
  // Set once nothing more can be sent: the service is gone or a request could not be
  // started. Neither comes back, so a report is turned away on it without any lock.
  std::atomic<bool> ended{false};
  ReportedKeys _prevouslyReported;
  std::vector<engine::EventToken> subscriptions;

  void OnLogMessage(const std::string& message, const std::string& stackTrace, engine::LogType type);
  bool MaySend(const SendSettings& settings);
  void OnLogEntry(const std::shared_ptr<Core>& self, const std::string& message, const engine::CapturedStack& stack,
                  engine::LogType type);
  bool Send(std::shared_ptr<ReportMessage> reportMessage, const SendSettings& settings,
            const KnownKey* known = nullptr);
  bool AlreadyReported(const DuplicateKey& key, const SendSettings& settings);

 private:
  bool OnSendingMessage(std::shared_ptr<ReportMessage>& message);
  void HandOff(ReadyReport& ready);
};

namespace {

// The MD5 of the message followed by the text of its stack lines joined by ", " ("null" for
// no list). Every line shows as the same text, so only their number tells two keys apart;
// the text is fed to the digest in pieces rather than joined first.
DuplicateKey KeyOf(std::string_view message, std::optional<std::size_t> lineCount) {
  static const std::string line = TextOf(ReportErrorStackTraceLineMessage{});
  constexpr std::size_t kRun = 16;
  static const std::string run = [] {
    std::string r;
    for (std::size_t i = 0; i < kRun; ++i) r += ", " + line;
    return r;
  }();
  platform::Md5 md5;
  md5.Update(message);
  if (!lineCount) {
    md5.Update("null");
  } else if (*lineCount > 0) {
    md5.Update(line);
    for (std::size_t left = *lineCount - 1; left > 0;) {
      const std::size_t n = std::min(left, kRun);
      md5.Update(std::string_view(run).substr(0, n * (line.size() + 2)));
      left -= n;
    }
  }
  return md5.Finish();
}

DuplicateKey ReportKey(const ReportErrorMessage& error, const KnownKey* known) {
  std::optional<std::size_t> lines;
  if (error.StackTrace) lines = error.StackTrace->size();
  const std::string_view message = error.Message ? std::string_view(*error.Message) : std::string_view();
  if (known && lines == known->lines && message == known->message) return known->key;
  return KeyOf(message, lines);
}

// The request of a report, its address checked and its form encoded. Throws the failure
// that ends sending for the run.
platform::PreparedPost PrepareRequest(std::string report, const SendSettings& settings) {
  const std::string& address = settings.serverUrl;
  const std::optional<std::string> url = platform::Url::NormalisedAbsolute(address);
  if (!url)
    throw engine::Exception("UriFormatException", "System.UriFormatException",
                            "Invalid URI: the reporting server address is not an absolute http(s) address: \"" +
                                address + "\"");
  platform::HttpRequest request;
  request.url = *url;
  request.fields.push_back({"report", std::move(report)});
  request.fields.push_back({"api_key", *settings.apiKey});
  return platform::Http::PrepareForm(std::move(request));
}

std::shared_ptr<ReportMessage> BuildFromLog(const std::string& message, const std::string& stackTrace,
                                            std::shared_ptr<ReportTags> tags,
                                            std::shared_ptr<ReportCustomData> customData) {
  // One copy of the entry's texts: the trace is parsed from it and then moved into the report.
  std::optional<std::string> text(message);
  std::optional<std::string> trace(stackTrace);
  return ReportMessageBuilder::New()
      .SetEnvironmentDetails()
      .SetBundleIdentifier()
      .SetMachineName(engine::SystemInfo::deviceName())
      .SetExceptionDetails(std::move(text), trace)
      .SetVersion(engine::Application::version())
      .SetTags(std::move(tags))
      .SetCustomData(std::move(customData))
      .SetStackTraceString(std::move(trace))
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
    const SendSettings settings = SendSettings::Current();
    // A repeat is told from the entry's text before anything is built for it.
    const std::size_t lines = ReportErrorMessage::LogStackTraceLineCount(stackTrace);
    const KnownKey known{message, lines, KeyOf(message, lines)};
    if (AlreadyReported(known.key, settings)) return;
    Send(BuildFromLog(message, stackTrace, nullptr, nullptr), settings, &known);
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
      if (!MaySend(SendSettings::Current())) return;
    } catch (...) {
      return;
    }
  }
  stack.WhenResolved([self, message, type](const std::string& text) { self->OnLogMessage(message, text, type); });
}

// The screening that needs no report: nothing once sending has ended, then the API key
// (warned about when missing).
bool ReportingService::Core::MaySend(const SendSettings& settings) {
  if (ended.load()) return false;
  if (!settings.HasApiKey()) {
    engine::Debug::LogWarning(kMissingKeyWarning);
    return false;
  }
  return true;
}

// True only where Send would refuse the report as a repeat and do nothing else: a missing
// API key is left to Send, which warns about it.
bool ReportingService::Core::AlreadyReported(const DuplicateKey& key, const SendSettings& settings) {
  if (!settings.HasApiKey()) return false;
  return _prevouslyReported.Contains(key);
}

namespace {

ReadyReport MakeReady(const ReportMessage& report, const SendSettings& settings) {
  ReadyReport ready;
  try {
    std::string json = ToolkitJson::ToJson(report);
    try {
      ready.post.emplace(PrepareRequest(std::move(json), settings));
    } catch (...) {
      ready.starting = std::current_exception();
    }
  } catch (...) {
    ready.writing = std::current_exception();
  }
  return ready;
}

// Logs a failure the service met; one that is not a std::exception goes on to the caller.
void LogFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    LogFailure(e);
  }
}

}  // namespace

bool ReportingService::Core::Send(std::shared_ptr<ReportMessage> reportMessage, const SendSettings& settings,
                                  const KnownKey* known) {
  // A report without an error record has nothing to tell duplicates apart by; it is not sent.
  const std::shared_ptr<ReportErrorMessage> error = reportMessage->Details->Error;
  ReportedKeys::Entry key;
  if (error) key = ReportedKeys::MakeEntry(ReportKey(*error, known));

  // The screening, in its order: nothing once sending has ended, then the API key, then the
  // duplicate test. Once ended, sending never resumes, so a key recorded by a report that
  // then finds sending ended changes no later decision: every report is turned away anyway.
  if (!MaySend(settings)) return false;
  if (!key) return false;
  if (!_prevouslyReported.Insert(std::move(key))) return false;

  // SendingMessage handlers run one report at a time, under the lock; a handler added while
  // a report is on its way may or may not see it, as it always could.
  if (!SendingMessage().Empty()) {
    std::lock_guard lock(mutex);
    if (!owner || ended.load()) return false;
    if (!OnSendingMessage(reportMessage)) return false;
  }

  // The report is this thread's own by now: writing it out and preparing its request hold
  // up no other thread that logs.
  ReadyReport ready = MakeReady(*reportMessage, settings);
  if (ready.writing) {
    LogFailure(ready.writing);
    return false;
  }
  // A send that failed meanwhile on another thread ends sending for the run, as it would
  // have had it come first.
  if (ended.load()) return false;
  HandOff(ready);
  if (ready.starting) LogFailure(ready.starting);
  return true;
}

// Takes no lock: the HTTP worker's queue is safe to enter from any thread, and a request
// that cannot be started ends sending for the run through the "ended" flag, which every
// later offer reads. Offers handing off at the same moment are then ordered as if before it.
void ReportingService::Core::HandOff(ReadyReport& ready) {
  if (!ready.starting) {
    try {
      platform::Http::Start(std::move(*ready.post));
      return;
    } catch (...) {
      ready.starting = std::current_exception();
    }
  }
  ended.store(true);
}

bool ReportingService::Core::OnSendingMessage(std::shared_ptr<ReportMessage>& message) {
  SendingMessageEvent& event = SendingMessage();
  ReportSendingMessageEventArgs args(message);
  event.Raise(*owner, args);
  if (args.Cancel || !args.Message) return false;
  message = args.Message;
  return true;
}

ReportingService::ReportingService() : core_(std::make_shared<Core>()) { core_->owner = this; }

ReportingService::~ReportingService() { OnDestroy(); }

void ReportingService::OnDestroy() {
  std::vector<engine::EventToken> subscriptions;
  {
    std::lock_guard lock(core_->mutex);
    core_->owner = nullptr;
    core_->ended.store(true);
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
  return core_->Send(BuildFromException(exception, nullptr, nullptr), SendSettings::Current());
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
