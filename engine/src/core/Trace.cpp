// The event trace: one JSON object a line, stamped with the current world's clock.
// Lines are built outside the lock and handed to the sink whole, one at a time.
#include "engine/Trace.h"
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace engine {

namespace clock_snapshot {
extern std::atomic<std::int64_t> frame;
extern std::atomic<double> unscaled;
extern std::atomic<double> scaled;
}  // namespace clock_snapshot

namespace {
std::mutex g_sinkMutex;
std::function<void(const std::string&)> g_sink;
std::atomic<bool> g_enabled{false};

double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }
}  // namespace

bool Trace::Enabled() { return g_enabled.load(std::memory_order_relaxed); }

void Trace::SetSink(std::function<void(const std::string& line)> sink) {
  std::lock_guard lock(g_sinkMutex);
  g_sink = std::move(sink);
  g_enabled = static_cast<bool>(g_sink);
}

double Trace::Number(float v) {
  if (!std::isfinite(v)) return 0;
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  *res.ptr = '\0';
  return std::strtod(buf, nullptr);
}

void Trace::Emit(std::string_view ev, const nlohmann::ordered_json& fields) {
  if (!Enabled()) return;
  nlohmann::ordered_json line;
  line["f"] = clock_snapshot::frame.load(std::memory_order_relaxed);
  line["t"] = Round3(clock_snapshot::unscaled.load(std::memory_order_relaxed));
  line["gt"] = Round3(clock_snapshot::scaled.load(std::memory_order_relaxed));
  line["ev"] = std::string(ev);
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  // Bad UTF-8 in a message must not take the run down: replace it.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // A sink that itself traces (say, by logging) would wait on its own lock: drop that line.
  static thread_local bool inSink = false;
  if (inSink) return;
  std::lock_guard lock(g_sinkMutex);
  if (!g_sink) return;
  inSink = true;
  try {
    g_sink(text);
  } catch (...) {
    inSink = false;
    throw;
  }
  inSink = false;
}

}  // namespace engine
