// Cost of error reporting on the thread that logs: one LogError with reporting active
// (stack capture, report built, screened, handed to the HTTP worker), and a dropped duplicate.
// Besides the mean, each run reports the median and 99th percentile of single calls. A bare
// backtrace() of the same thread is measured beside them as the floor any report pays, and
// the very first error of the process (which sets up symbolisation) is timed before the rest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <execinfo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/Debug.h"
#include "engine/StackTrace.h"
#include "engine/World.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportingService.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/Http.h"

namespace {

using Ostrel::ToolkitLibrary::Json;
using Ostrel::ToolkitLibrary::ReportingService;
using Ostrel::ToolkitLibrary::ToolkitLibrarySettings;

std::atomic<long> g_serial{0};

// A loopback port nobody listens on: the worker's posts are refused at once. The threads
// still log faster than it posts, so past its bound the HTTP queue turns reports away (each
// built and handed off in full all the same): only the logging thread's share is measured.
int ClosedLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// The frames of a place are looked up the first time it is captured (milliseconds); a
// program that logs has long done that for its places, so each benchmark thread does it here.
void WarmThisThread() {
  static thread_local bool warmed = (engine::CaptureLogStackTrace(), true);
  (void)warmed;
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&us](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
  state.counters["p50_us"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
}

// A trace captured once in main (the benchmark's own stack, the depth a real error has),
// handed to the log handlers as given: the report's cost without the stack capture.
std::string g_givenTrace;

// Times each call of `call(text)` alone; `next()` gives the text of the next call.
template <class Next, class Call>
void TimeEachCall(benchmark::State& state, Next next, Call call) {
  std::vector<double> us;
  for (auto _ : state) {
    const std::string text = next();
    auto t0 = std::chrono::steady_clock::now();
    call(text);
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  ReportPercentiles(state, us);
}

std::string NewText(const char* prefix) { return prefix + std::to_string(g_serial.fetch_add(1)); }

void RaiseWithGivenTrace(const std::string& message) {
  engine::Debug::logMessageReceived().Raise(message, g_givenTrace, engine::LogType::Error);
}

// Every call logs a new text, so every report passes the duplicate test and is posted.
void BM_LogErrorReported(benchmark::State& state) {
  WarmThisThread();
  TimeEachCall(state, [] { return NewText("bench error "); }, [](const std::string& m) { engine::Debug::LogError(m); });
}
BENCHMARK(BM_LogErrorReported)->Threads(1)->Threads(16)->UseRealTime();

// What the reporting service does with an entry whose trace is already text: the same new
// text each time, raised on the log notification directly, so no stack is captured.
void BM_ReportFromGivenTrace(benchmark::State& state) {
  TimeEachCall(state, [] { return NewText("bench given "); }, RaiseWithGivenTrace);
}
BENCHMARK(BM_ReportFromGivenTrace)->Threads(1)->Threads(16)->UseRealTime();

// A repeat of a given trace: only the duplicate test runs.
void BM_GivenTraceDuplicateDropped(benchmark::State& state) {
  RaiseWithGivenTrace("bench given duplicate");  // the first one is posted
  TimeEachCall(state, [] { return std::string("bench given duplicate"); }, RaiseWithGivenTrace);
}
BENCHMARK(BM_GivenTraceDuplicateDropped)->Threads(1)->Threads(16)->UseRealTime();

// The same text from the same place each time: built, then dropped by the duplicate test.
void BM_LogErrorDuplicateDropped(benchmark::State& state) {
  WarmThisThread();
  engine::Debug::LogError("bench duplicate");  // the first one is posted
  TimeEachCall(state, [] { return std::string("bench duplicate"); }, [](const std::string& m) { engine::Debug::LogError(m); });
}
BENCHMARK(BM_LogErrorDuplicateDropped)->Threads(1)->Threads(16)->UseRealTime();

// The floor: raw return addresses of the calling thread, nothing resolved or built.
void BM_BareBacktrace(benchmark::State& state) {
  std::vector<double> us;
  void* frames[64];
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int n = backtrace(frames, 64);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(n);
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  ReportPercentiles(state, us);
}
BENCHMARK(BM_BareBacktrace)->Threads(1)->Threads(16)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  engine::Debug::SetQuiet(true);
  auto world = std::make_unique<engine::World>();
  Json settings = {{"_applicationSettings", {{"_apiKey", "bench-key"}}},
                   {"_reportingSettings",
                    {{"_serverURL", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/reporter/reportError"}}}};
  ToolkitLibrarySettings::SetSettings(ToolkitLibrarySettings::LoadFromJson(settings.dump()));
  ReportingService::Instance()->Initialise();

  // The first error of the process: its frames were never seen, the stall it costs the
  // thread that logs is what is timed.
  {
    void* frames[1];
    (void)backtrace(frames, 1);  // loads the unwinder, which a bare capture pays too
    auto t0 = std::chrono::steady_clock::now();
    engine::Debug::LogError("bench first error");
    auto t1 = std::chrono::steady_clock::now();
    std::printf("first_error_stall_ms %.3f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::fflush(stdout);
  }
  g_givenTrace = engine::CaptureLogStackTrace();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  platform::Http::Shutdown();
  world.reset();
  return 0;
}
