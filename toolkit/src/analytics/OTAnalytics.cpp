// OTAnalytics: start-up of the analytics service (finished on the routine runner once the
// service is up) and event recording.
#include "ostrel/analytics/OTAnalytics.h"
#include "engine/Debug.h"
#include "ostrel/routines/RoutineRunner.h"
#include "platform/Analytics.h"

namespace Ostrel::ToolkitLibrary {

namespace {

// A consent refusal is an expected answer, not a fault; anything else is logged as an
// unhandled failure of the start-up task.
void ReportStartFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::ConsentCheckException&) {
  } catch (const engine::Exception& e) {
    engine::Debug::LogException(e);
  } catch (const std::exception& e) {
    engine::Debug::LogException(engine::Exception(e.what()));
  } catch (...) {
    engine::Debug::LogException(engine::Exception("Unknown failure while starting analytics"));
  }
}

void Finish(std::exception_ptr error, bool optIn) {
  try {
    if (error) std::rethrow_exception(error);
    if (optIn) platform::Analytics::Service()->StartDataCollection();
  } catch (...) {
    ReportStartFailure(std::current_exception());
  }
}

}  // namespace

void OTAnalytics::Initialise(const std::optional<std::string>& userId, bool optIn) {
  try {
    auto service = platform::Analytics::Service();
    if (userId && !userId->empty()) service->SetExternalUserId(*userId);
    auto started = service->InitializeAsync();
    if (!RoutineRunner::StartRoutine(FinishInitialise(started, optIn))) {
      // No world to resume in (a tool without scenes): finish here if the service is up.
      if (started.IsReady()) Finish(started.Value(), optIn);
      else engine::Debug::LogWarning("Analytics started without a routine runner; data collection stays off.");
    }
  } catch (...) {
    ReportStartFailure(std::current_exception());
  }
}

engine::Routine OTAnalytics::FinishInitialise(engine::AsyncResult<std::exception_ptr> started, bool optIn) {
  std::exception_ptr error = co_await started;
  Finish(error, optIn);
}

void OTAnalytics::LogScreen(const std::string& name) { LogEvent("screen", {{"screenName", name}}); }

void OTAnalytics::LogEvent(const std::string& eventCategory,
                           const std::map<std::string, nlohmann::ordered_json>& eventParameters) {
  nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
  for (const auto& [key, value] : eventParameters) parameters[key] = value;
  platform::Analytics::Service()->RecordEvent(eventCategory, parameters);
}

void OTAnalytics::Flush() { platform::Analytics::Service()->Flush(); }

}  // namespace Ostrel::ToolkitLibrary
