// ReportMessage: the report document's root, stamped when it is created, and the JSON form
// of its date-time (ISO 8601 UTC, as the reporting server reads it).
#include "ostrel/reporting/ReportMessage.h"

#include <cstdio>
#include "platform/Clock.h"

namespace Ostrel::ToolkitLibrary {

// Stamps a new report with the current time and gives it its own details object, so later steps
// can write through Details at once. The adapter below turns times into text and reads them back
// strictly; the target is assigned only in the last statement, so a refused text leaves it
// unchanged.
ReportMessage::ReportMessage()
    : OccurredOn(platform::Clock::Now()), Details(std::make_shared<ReportMessageDetails>()) {}

void JsonAdapter<std::chrono::system_clock::time_point>::Write(
    Json& out, const std::chrono::system_clock::time_point& v) {
  out = platform::Clock::Iso8601Utc(v);
}

void JsonAdapter<std::chrono::system_clock::time_point>::Read(
    const Json& in, std::chrono::system_clock::time_point& v) {
  using namespace std::chrono;
  if (!in.is_string()) throw JsonException("a date-time must be a text, got " + detail::DescribeKind(in));
  const std::string s = in.get<std::string>();
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, used = 0;
  // %n stores how many characters were consumed; requiring 19 refuses shortened fields such as
  // "2024-1-05", which the width limits alone would accept.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &se, &used) != 6 || used != 19)
    throw JsonException("not an ISO 8601 date-time: " + s);
  std::int64_t ticks = 0;
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    int digits = 0;
    for (++at; at < s.size() && s[at] >= '0' && s[at] <= '9' && digits < 7; ++at, ++digits)
      ticks = ticks * 10 + (s[at] - '0');
    if (digits == 0) throw JsonException("not an ISO 8601 date-time: " + s);
    // Pads the fraction to seven digits, in units of 100 ns: ".25" gives 25, then 2500000.
    for (; digits < 7; ++digits) ticks *= 10;
  }
  // Exactly one character may be left, so an eighth fraction digit or an offset such as "+01:00"
  // is refused.
  if (at + 1 != s.size() || s[at] != 'Z') throw JsonException("not an ISO 8601 UTC date-time: " + s);
  year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok() || h > 23 || mi > 59 || se > 59) throw JsonException("not a valid date-time: " + s);
  v = time_point_cast<system_clock::duration>(sys_days{ymd} + hours{h} + minutes{mi} + seconds{se} +
                                              duration<std::int64_t, std::ratio<1, 10000000>>{ticks});
}

}  // namespace Ostrel::ToolkitLibrary
