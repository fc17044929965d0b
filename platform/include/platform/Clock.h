// Wall clocks for the toolkit: Unix time, UTC and local civil time with the local offset.
// One replaceable time source, so tests and repeatable runs can pin "now".
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// A moment split into calendar fields. `ticks` is the fraction of the second in 100 ns units
// (0..9999999), the resolution report timestamps carry.
struct CivilTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  std::int32_t ticks = 0;
  int utcOffsetSeconds = 0;  // local minus UTC; 0 for UTC values
};

struct Clock {
  using TimePoint = std::chrono::system_clock::time_point;

  static TimePoint Now();
  // Whole seconds since 1970-01-01 00:00:00 UTC, truncated toward zero.
  static std::int64_t UnixSeconds();
  static std::int64_t UnixMilliseconds();
  static CivilTime UtcNow() { return ToUtc(Now()); }
  static CivilTime LocalNow() { return ToLocal(Now()); }
  static CivilTime ToUtc(TimePoint t);
  // Uses the process's time zone (TZ and the system zone, as localtime_r does).
  static CivilTime ToLocal(TimePoint t);
  // "2001-09-09T01:46:40.5Z": fraction digits with trailing zeros dropped, none when zero.
  static std::string Iso8601Utc(TimePoint t);

  // Replaces the time source (tests); an empty function restores the system clock.
  static void SetSource(std::function<TimePoint()> source);
};

}  // namespace platform
