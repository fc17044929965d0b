// Wall clocks over std::chrono with one replaceable source; UTC fields from the calendar
// arithmetic of std::chrono, local ones through localtime_r so the process's time-zone
// rules (TZ) apply.
#include "platform/Clock.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/BriefLock.h"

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
// Lets Now() skip the lock when no source is set, as in every run but the tests': every
// thread that logs an error asks for the time.
std::atomic<bool> g_hasSource{false};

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
  if (g_hasSource.load(std::memory_order_acquire)) {
    std::lock_guard lock(sourceMutex());
    if (sourceFn()) return sourceFn()();
  }
  return std::chrono::system_clock::now();
}

void Clock::SetSource(std::function<TimePoint()> source) {
  std::lock_guard lock(sourceMutex());
  sourceFn() = std::move(source);
  g_hasSource.store(static_cast<bool>(sourceFn()), std::memory_order_release);
}

std::int64_t Clock::UnixSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(Now().time_since_epoch()).count();
}

std::int64_t Clock::UnixMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(Now().time_since_epoch()).count();
}

// gmtime_r's fields without its lock (glibc takes the zone lock even for UTC).
CivilTime Clock::ToUtc(TimePoint t) {
  using namespace std::chrono;
  std::time_t s;
  std::int32_t ticks;
  Split(t, s, ticks);
  const sys_seconds at{seconds{s}};
  const sys_days day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{at - day};
  CivilTime c;
  c.year = static_cast<int>(ymd.year());
  c.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  c.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  c.hour = static_cast<int>(time.hours().count());
  c.minute = static_cast<int>(time.minutes().count());
  c.second = static_cast<int>(time.seconds().count());
  c.ticks = ticks;
  return c;
}

namespace {

// What tzset() would find when TZ is unset: glibc then re-reads the system zone file's
// status on every call, and reloads the file when that changed.
struct SystemZoneFile {
  bool present = false;
  ino_t ino = 0;
  dev_t dev = 0;
  std::time_t mtime = 0;
  bool operator==(const SystemZoneFile&) const = default;
};

SystemZoneFile ReadSystemZoneFile() {
  struct stat st {};
  if (stat("/etc/localtime", &st) != 0) return {};
  return {true, st.st_ino, st.st_dev, st.st_mtime};
}

}  // namespace

CivilTime Clock::ToLocal(TimePoint t) {
  std::time_t s;
  std::int32_t ticks;
  Split(t, s, ticks);
  std::tm tm{};
  // The zone file's status is read before the lock, so threads reading the local time at
  // once do not queue behind each other's file system calls; tzset() runs only when the
  // zone may have changed (TZ is set, as glibc then only compares its text, or the file
  // is not as it was), which is when it would have reloaded anything.
  const bool systemZone = std::getenv("TZ") == nullptr;
  const SystemZoneFile file = systemZone ? ReadSystemZoneFile() : SystemZoneFile{};
  {
    // Reports read the local time on whichever thread logged. glibc guards its zone state
    // with a lock of its own that the thread sanitizer cannot see; one lock of ours makes
    // the ordering visible.
    static engine::BriefMutex zoneMutex;
    static bool lastWasSystemZone = false;
    static SystemZoneFile lastFile;
    std::lock_guard lock(zoneMutex);
    if (!systemZone || !lastWasSystemZone || !file.present || !(file == lastFile)) {
      tzset();
      lastWasSystemZone = systemZone;
      lastFile = file;
    }
    localtime_r(&s, &tm);
  }
  return FromTm(tm, ticks, static_cast<int>(tm.tm_gmtoff));
}

namespace {

// n as `width` decimal digits, zero-padded; n is never negative nor wider.
char* Digits(char* p, int n, int width) {
  for (int i = width - 1; i >= 0; --i, n /= 10) p[i] = static_cast<char>('0' + n % 10);
  return p + width;
}

}  // namespace

std::string Clock::Iso8601Utc(TimePoint t) {
  const CivilTime c = ToUtc(t);
  char buf[48];
  char* p = buf;
  if (c.year >= 0 && c.year <= 9999) {
    p = Digits(p, c.year, 4);
    *p++ = '-';
    p = Digits(p, c.month, 2);
    *p++ = '-';
    p = Digits(p, c.day, 2);
    *p++ = 'T';
    p = Digits(p, c.hour, 2);
    *p++ = ':';
    p = Digits(p, c.minute, 2);
    *p++ = ':';
    p = Digits(p, c.second, 2);
  } else {
    p += std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                       c.second);
  }
  if (c.ticks != 0) {
    *p++ = '.';
    char* end = Digits(p, static_cast<int>(c.ticks), 7);
    while (end[-1] == '0') --end;
    p = end;
  }
  *p++ = 'Z';
  return std::string(buf, p);
}

}  // namespace platform
