// Wall clocks over std::chrono with one replaceable source; civil fields through gmtime_r
// and localtime_r so the process's time-zone rules (TZ) apply.
#include "platform/Clock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace platform {
namespace {

std::mutex& sourceMutex() {
  static std::mutex m;
  return m;
}
std::function<Clock::TimePoint()>& sourceFn() {
  static std::function<Clock::TimePoint()> f;
  return f;
}

// Seconds (floored, so times before 1970 still split correctly) and 100 ns ticks.
void Split(Clock::TimePoint t, std::time_t& seconds, std::int32_t& ticks) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(t.time_since_epoch());
  std::int64_t s = sinceEpoch.count() / 10'000'000;
  std::int64_t r = sinceEpoch.count() % 10'000'000;
  if (r < 0) { r += 10'000'000; --s; }
  seconds = static_cast<std::time_t>(s);
  ticks = static_cast<std::int32_t>(r);
}

CivilTime FromTm(const std::tm& tm, std::int32_t ticks, int offset) {
  CivilTime c;
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  c.ticks = ticks;
  c.utcOffsetSeconds = offset;
  return c;
}

}  // namespace

Clock::TimePoint Clock::Now() {
  {
    std::lock_guard lock(sourceMutex());
    if (sourceFn()) return sourceFn()();
  }
  return std::chrono::system_clock::now();
}

void Clock::SetSource(std::function<TimePoint()> source) {
  std::lock_guard lock(sourceMutex());
  sourceFn() = std::move(source);
}

std::int64_t Clock::UnixSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(Now().time_since_epoch()).count();
}

std::int64_t Clock::UnixMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(Now().time_since_epoch()).count();
}

CivilTime Clock::ToUtc(TimePoint t) {
  std::time_t s;
  std::int32_t ticks;
  Split(t, s, ticks);
  std::tm tm{};
  gmtime_r(&s, &tm);
  return FromTm(tm, ticks, 0);
}

CivilTime Clock::ToLocal(TimePoint t) {
  std::time_t s;
  std::int32_t ticks;
  Split(t, s, ticks);
  std::tm tm{};
  {
    // Reports read the local time on whichever thread logged. glibc guards its zone state
    // with a lock of its own that the thread sanitizer cannot see; one lock of ours makes
    // the ordering visible (and costs nothing next to re-reading TZ).
    static std::mutex zoneMutex;
    std::lock_guard lock(zoneMutex);
    tzset();
    localtime_r(&s, &tm);
  }
  return FromTm(tm, ticks, static_cast<int>(tm.tm_gmtoff));
}

std::string Clock::Iso8601Utc(TimePoint t) {
  const CivilTime c = ToUtc(t);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  std::string out = buf;
  if (c.ticks != 0) {
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%07d", static_cast<int>(c.ticks));
    std::string f = frac;
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  out += 'Z';
  return out;
}

}  // namespace platform
