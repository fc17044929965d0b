// Analytics backends: the JSON-lines file of the desktop and the recorder of tests.
#include "platform/Analytics.h"
#include <filesystem>
#include <fstream>
#include "engine/Debug.h"
#include "engine/Device.h"
#include "platform/Clock.h"

namespace platform {

namespace {
// Guards the slot below. ServiceSlot takes no lock itself, so hold this one while using the
// reference it returns.
std::mutex serviceLock;
std::shared_ptr<AnalyticsService>& ServiceSlot() {
  static std::shared_ptr<AnalyticsService> service;
  return service;
}
}  // namespace

// The default file service is created under the lock, so two threads asking first get the same
// one. Callers receive their own shared_ptr, which keeps a service alive even if SetService
// replaces it meanwhile.
std::shared_ptr<AnalyticsService> Analytics::Service() {
  std::lock_guard lock(serviceLock);
  auto& slot = ServiceSlot();
  if (!slot) {
    std::string folder = engine::Application::persistentDataPath();
    // An empty data path falls back to "." and puts the file in the working directory instead of
    // the file system's root.
    slot = std::make_shared<JsonLinesAnalytics>((folder.empty() ? std::string(".") : folder) + "/" +
                                                JsonLinesAnalytics::kFileName);
  }
  return slot;
}

// Passing null makes the next Service call build the default again. The old service may be
// destroyed here with the lock held, so a service's destructor must not call back into Analytics.
void Analytics::SetService(std::shared_ptr<AnalyticsService> service) {
  std::lock_guard lock(serviceLock);
  ServiceSlot() = std::move(service);
}

// --- JsonLinesAnalytics -------------------------------------------------------------------

JsonLinesAnalytics::JsonLinesAnalytics(std::string path, std::size_t batchSize)
    : path_(std::move(path)), batchSize_(batchSize == 0 ? 1 : batchSize) {}

// Events short of a full batch are written here, so an orderly shutdown needs no separate Flush.
JsonLinesAnalytics::~JsonLinesAnalytics() {
  std::lock_guard lock(mutex_);
  WriteLocked();
}

void JsonLinesAnalytics::SetExternalUserId(const std::string& userId) {
  std::lock_guard lock(mutex_);
  userId_ = userId;
}

engine::AsyncResult<std::exception_ptr> JsonLinesAnalytics::InitializeAsync() {
  engine::AsyncResult<std::exception_ptr> done;
  done.Set(nullptr);  // a local file needs no start-up
  return done;
}

void JsonLinesAnalytics::StartDataCollection() {
  std::lock_guard lock(mutex_);
  collecting_ = true;
}

void JsonLinesAnalytics::RecordEvent(const std::string& eventName, const nlohmann::ordered_json& parameters) {
  std::lock_guard lock(mutex_);
  // Events recorded before StartDataCollection are dropped, not queued for later.
  if (!collecting_) return;
  nlohmann::ordered_json line;
  line["time"] = Clock::Iso8601Utc(Clock::Now());
  line["event"] = eventName;
  // An unset user is written as JSON null, which keeps the key present in each line and distinct
  // from an empty id.
  line["userId"] = userId_ ? nlohmann::ordered_json(*userId_) : nlohmann::ordered_json(nullptr);
  line["parameters"] = parameters.is_null() ? nlohmann::ordered_json::object() : parameters;
  // The indent of -1 keeps the event on one line, as the format needs. The replace handler
  // substitutes invalid UTF-8, where the default one would throw into the caller.
  pending_.push_back(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  // With a batch size of 3 the third event triggers the write. After a failed write the list stays
  // at or above the limit, so each further event tries again.
  if (pending_.size() >= batchSize_) WriteLocked();
}

void JsonLinesAnalytics::Flush() {
  std::lock_guard lock(mutex_);
  WriteLocked();
}

bool JsonLinesAnalytics::CollectionEnabled() const {
  std::lock_guard lock(mutex_);
  return collecting_;
}

std::size_t JsonLinesAnalytics::PendingEvents() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

// The caller must hold mutex_; this method reads and clears pending_ without locking.
void JsonLinesAnalytics::WriteLocked() {
  if (pending_.empty()) return;
  std::error_code ec;
  auto parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Append mode keeps the lines of earlier runs, and binary mode keeps '\n' as a single byte on
  // every platform.
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  if (!out) {
    // Kept for the next attempt; analytics must never break the game.
    engine::Debug::LogWarning("Analytics file cannot be written: " + path_);
    return;
  }
  for (const auto& line : pending_) out << line << '\n';
  out.flush();
  // The list is cleared only when the stream is still good after the flush; otherwise its lines
  // stay for the next attempt.
  if (out) pending_.clear();
}

// --- RecordingAnalytics -------------------------------------------------------------------

void RecordingAnalytics::SetExternalUserId(const std::string& userId) {
  calls.push_back("SetExternalUserId");
  externalUserId = userId;
}

engine::AsyncResult<std::exception_ptr> RecordingAnalytics::InitializeAsync() {
  calls.push_back("InitializeAsync");
  engine::AsyncResult<std::exception_ptr> result;
  // While held, the result is returned unset and a copy is kept for CompletePendingInitialisation
  // to set. An error given to FailInitialisationWith is used only when not held.
  if (hold_) pending_ = result;
  else result.Set(initError_);
  return result;
}

void RecordingAnalytics::StartDataCollection() {
  calls.push_back("StartDataCollection");
  // The call is already in the list when this throws, and collecting stays unchanged, so a test
  // can see both the attempt and its failure.
  if (startError_) std::rethrow_exception(startError_);
  collecting = true;
}

// Events are kept whether or not collection has started, unlike in the file service, so tests can
// catch one sent too early.
void RecordingAnalytics::RecordEvent(const std::string& eventName, const nlohmann::ordered_json& parameters) {
  calls.push_back("RecordEvent");
  events.push_back({eventName, parameters});
}

void RecordingAnalytics::Flush() {
  calls.push_back("Flush");
  ++flushes;
}

void RecordingAnalytics::FailInitialisationWith(std::exception_ptr error) { initError_ = std::move(error); }
void RecordingAnalytics::HoldInitialisation(bool hold) { hold_ = hold; }
// Resetting afterwards makes a second call, or one with nothing held, do nothing.
void RecordingAnalytics::CompletePendingInitialisation(std::exception_ptr error) {
  if (pending_) pending_->Set(std::move(error));
  pending_.reset();
}
void RecordingAnalytics::FailStartWith(std::exception_ptr error) { startError_ = std::move(error); }

}  // namespace platform
