// Many threads: 16 threads log 10,000 errors each while reporting is active. No deadlock
// (a watchdog ends the process), exactly one request per distinct duplicate key, and the
// process's memory does not grow with the number of errors. Run under tsan for races.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HostileServer.h"
#include "engine/Debug.h"
#include "engine/StackTrace.h"
#include "engine/World.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportingService.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/Http.h"

namespace {

using namespace lunder_stress;
using Ostrel::ToolkitLibrary::Json;
using Ostrel::ToolkitLibrary::ReportingService;
using Ostrel::ToolkitLibrary::ToolkitLibrarySettings;

constexpr int kThreads = 16;
constexpr int kErrorsEach = 10000;
constexpr int kWarmUpEach = 1000;   // errors per thread before memory is first measured
constexpr int kShared = 64;          // messages every thread logs, over and over
constexpr int kOwnEvery = 1000;      // and one of its own every so often
constexpr auto kWatchdog = std::chrono::minutes(12);
constexpr const char* kReportPath = "/reporter/reportError";

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUNDER_STRESS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(LUNDER_STRESS_SANITIZED)
// The sanitizers keep freed memory aside for a while (asan's quarantine is 256 MB) and add
// shadow memory; a leak is then caught by their own checks, not by this figure.
constexpr long kGrowthLimitKb = 512 * 1024;
#else
constexpr long kGrowthLimitKb = 16 * 1024;
#endif

long ResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::string FormDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') out += ' ';
    else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else out += s[i];
  }
  return out;
}

std::string FormField(const std::string& body, std::string_view name) {
  for (std::size_t start = 0; start <= body.size();) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string_view pair(body.data() + start, end - start);
    if (pair.substr(0, name.size() + 1) == std::string(name) + "=") return FormDecode(pair.substr(name.size() + 1));
    start = end + 1;
  }
  return {};
}

// Every entry comes from this one place, so every report of a message has the same number
// of stack lines and the duplicate key is the message alone.
[[gnu::noinline]] void LogFromWorker(const std::string& message) { engine::Debug::LogError(message); }

std::string SharedMessage(int k) { return "stress shared error " + std::to_string(k); }
std::string OwnMessage(int thread, int i) { return "stress error " + std::to_string(i) + " of thread " + std::to_string(thread); }

void Work(int thread, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (i % kOwnEvery == 0) LogFromWorker(OwnMessage(thread, i));
    else LogFromWorker(SharedMessage(i % kShared));
  }
}

void RunThreads(int from, int to) {
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, from, to, &ready] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();  // all start together
      Work(t, from, to);
    });
  for (auto& th : threads) th.join();
}

// Ends the process when the work has not finished in time: a deadlock fails loudly.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "many-threads reporting: no progress within %lld s, a deadlock\n",
                         static_cast<long long>(limit.count()));
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

TEST(ManyThreadsReporting, SixteenThreadsTimesTenThousandErrorsGiveOneRequestPerDistinctKey) {
  engine::Debug::SetQuiet(true);
  HostileServer server(HostileMode::Healthy);
  auto world = std::make_unique<engine::World>();
  Json settings = {{"_applicationSettings", {{"_apiKey", "stress-threads-key"}}},
                   {"_reportingSettings", {{"_isEnabled", true}, {"_serverURL", server.Url(kReportPath)}}}};
  ToolkitLibrarySettings::SetSettings(ToolkitLibrarySettings::LoadFromJson(settings.dump()));
  ReportingService::Instance()->Initialise();

  const auto started = std::chrono::steady_clock::now();
  const long startKb = ResidentKb();
  long warmKb = 0, endKb = 0;
  {
    Watchdog watchdog(std::chrono::duration_cast<std::chrono::seconds>(kWatchdog));
    RunThreads(0, kWarmUpEach);
    ASSERT_TRUE(platform::Http::WaitIdle(std::chrono::seconds(60)));
    warmKb = ResidentKb();
    RunThreads(kWarmUpEach, kErrorsEach);
    ASSERT_TRUE(platform::Http::WaitIdle(std::chrono::seconds(60)));
    endKb = ResidentKb();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Every message that was logged, by the one place that logs them.
  std::set<std::string> logged;
  for (int k = 0; k < kShared; ++k) logged.insert(SharedMessage(k));
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kErrorsEach; i += kOwnEvery) logged.insert(OwnMessage(t, i));

  std::map<std::pair<std::string, std::size_t>, int> perKey;  // (message, stack lines) -> requests
  const auto requests = server.Requests();
  for (const auto& r : requests) {
    const Json report = Json::parse(FormField(r.body, "report"));
    const Json& error = report["Details"]["Error"];
    ++perKey[{error["Message"].get<std::string>(), error["StackTrace"].size()}];
  }
  std::set<std::string> posted;
  for (const auto& [key, n] : perKey) {
    EXPECT_EQ(n, 1) << "'" << key.first << "' with " << key.second << " stack lines was posted " << n << " times";
    posted.insert(key.first);
  }
  EXPECT_EQ(posted, logged);
  EXPECT_EQ(requests.size(), logged.size()) << "one call site, so one key per message";

  EXPECT_LT(endKb - warmKb, kGrowthLimitKb) << "resident memory grew from " << warmKb << " kB to " << endKb << " kB";
  std::printf("[ figures ] many threads: %d errors from %d threads in %.1f s, %zu requests for %zu distinct keys, "
              "resident %ld kB at the start, %ld kB after warm-up, %ld kB at the end\n",
              kThreads * kErrorsEach, kThreads, seconds, requests.size(), perKey.size(), startKb, warmKb, endKb);

  world.reset();
  platform::Http::Shutdown();
  Ostrel::ToolkitLibrary::detail::ToolkitSettingsTestAccess::Reset();
  engine::Debug::SetQuiet(false);
}
