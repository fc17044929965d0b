// The analytics service seam: an external user id, asynchronous start-up, a consent switch
// for data collection, custom events with parameters, and flushing.
//
// Desktop backend: JsonLinesAnalytics, one JSON object a line in <data folder>/analytics.jsonl,
// written in batches and on Flush. Events recorded while collection is off are dropped: no
// data leaves memory before the user has agreed. Tests install RecordingAnalytics.
#pragma once
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "engine/Exception.h"
#include "engine/Routine.h"

namespace platform {

// Data collection was asked for without the consent it needs.
class ConsentCheckException : public engine::Exception {
 public:
  explicit ConsentCheckException(std::string message)
      : engine::Exception("ConsentCheckException", "Platform.Analytics.ConsentCheckException", std::move(message)) {}
};

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void SetExternalUserId(const std::string& userId) = 0;
  // Completes later with nullptr, or with the error that stopped the start-up.
  virtual engine::AsyncResult<std::exception_ptr> InitializeAsync() = 0;
  // May throw ConsentCheckException.
  virtual void StartDataCollection() = 0;
  virtual void RecordEvent(const std::string& eventName, const nlohmann::ordered_json& parameters) = 0;
  virtual void Flush() = 0;
};

struct Analytics {
  // The process's service: JsonLinesAnalytics in the data folder unless one was set.
  static std::shared_ptr<AnalyticsService> Service();
  // Replaces it (tests); nullptr goes back to the default backend.
  static void SetService(std::shared_ptr<AnalyticsService> service);
};

class JsonLinesAnalytics : public AnalyticsService {
 public:
  static constexpr std::size_t kDefaultBatchSize = 20;
  static constexpr const char* kFileName = "analytics.jsonl";

  // Lines go to `path`, appended, `batchSize` events at a time.
  explicit JsonLinesAnalytics(std::string path, std::size_t batchSize = kDefaultBatchSize);
  ~JsonLinesAnalytics() override;  // writes what is still held

  void SetExternalUserId(const std::string& userId) override;
  engine::AsyncResult<std::exception_ptr> InitializeAsync() override;
  void StartDataCollection() override;
  void RecordEvent(const std::string& eventName, const nlohmann::ordered_json& parameters) override;
  void Flush() override;

  const std::string& Path() const { return path_; }
  bool CollectionEnabled() const;
  std::size_t PendingEvents() const;

 private:
  void WriteLocked();

  std::string path_;
  std::size_t batchSize_;
  mutable std::mutex mutex_;
  std::optional<std::string> userId_;
  bool collecting_ = false;
  std::vector<std::string> pending_;
};

// Records every call; outcomes are set by the test.
class RecordingAnalytics : public AnalyticsService {
 public:
  struct Event {
    std::string name;
    nlohmann::ordered_json parameters;
  };

  void SetExternalUserId(const std::string& userId) override;
  engine::AsyncResult<std::exception_ptr> InitializeAsync() override;
  void StartDataCollection() override;
  void RecordEvent(const std::string& eventName, const nlohmann::ordered_json& parameters) override;
  void Flush() override;

  // What the next InitializeAsync does: complete at once (default), complete with an
  // error, or stay pending until CompletePendingInitialisation.
  void FailInitialisationWith(std::exception_ptr error);
  void HoldInitialisation(bool hold);
  void CompletePendingInitialisation(std::exception_ptr error = nullptr);
  // StartDataCollection throws this when set.
  void FailStartWith(std::exception_ptr error);

  std::vector<std::string> calls;  // "SetExternalUserId", "InitializeAsync", ...
  std::optional<std::string> externalUserId;
  bool collecting = false;
  std::vector<Event> events;
  int flushes = 0;

 private:
  std::exception_ptr initError_;
  std::exception_ptr startError_;
  bool hold_ = false;
  std::optional<engine::AsyncResult<std::exception_ptr>> pending_;
};

}  // namespace platform
