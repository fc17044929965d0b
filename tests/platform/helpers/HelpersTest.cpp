// Small helpers the toolkit relies on: MD5 digests, UUIDs, the shared random source and
// the wall clocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Random.h"

using platform::Clock;
using platform::Crypto;
using platform::Random;

// Empty input is valid and has a digest of its own. Text is hashed as raw bytes, so the "ü" counts
// as two.
TEST(Md5, KnownDigests) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {"\xc3\xbc", "c03410a5204b21cd8229ff754688d743"},  // "ü" as UTF-8 bytes
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(Crypto::Md5Hex(text), digest);
  // Embedded NUL bytes are part of the input, not its end.
  EXPECT_NE(Crypto::Md5Hex(std::string("a\0b", 3)), Crypto::Md5Hex("a"));
}

TEST(Md5, PiecesGiveTheDigestOfTheWhole) {
  platform::Md5 md5;
  // The empty piece in the middle must change nothing, and where the text is cut must not matter.
  for (std::string_view piece : {"The quick ", "", "brown fox jumps over the lazy dog"}) md5.Update(piece);
  // Exactly 32 digits with no terminating NUL, so the string is built from pointer and size.
  std::array<char, 32> hex;
  Crypto::HexDigits(md5.Finish(), hex);
  EXPECT_EQ(std::string(hex.data(), hex.size()), "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(Uuid, VersionFourShapeAndUnique) {
  // The third group starts with the version digit 4. The fourth starts with 8, 9, a or b, the four
  // hex digits whose top two bits are 10.
  const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = Crypto::NewUuid();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  // The set drops repeats, so a size of 200 means that no two identifiers were equal.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Random, SeedRepeatsEverySourceWithoutCoupling) {
  // Each entry joins a number and a UUID, so equal lists show that the seed repeats both sources.
  auto draw = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) out.push_back(std::to_string(Random::Range(0, 1000)) + "/" + Crypto::NewUuid());
    return out;
  };
  Random::Seed(42);
  const auto first = draw();
  Random::Seed(42);
  EXPECT_EQ(draw(), first);

  // Drawing identifiers must not shift the game's random choices.
  Random::Seed(7);
  // The range is wide so that a shifted sequence is very unlikely to give the same number by
  // chance.
  const int a = Random::Range(0, 1 << 30);
  Random::Seed(7);
  (void)Crypto::NewUuid();
  EXPECT_EQ(Random::Range(0, 1 << 30), a);
}

TEST(Random, RangesStayInBounds) {
  Random::Seed(1);
  // The upper bound is excluded for integers, so 5 to 5 holds no value, and 5 to 2 is reversed.
  // Both give the lower argument.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = Random::Range(0, 2);
    ASSERT_TRUE(v == 0 || v == 1);
    (v == 0 ? sawLow : sawHigh) = true;
    // The width here is 4294967295, which does not fit in an int, so a plain signed subtraction of
    // the bounds would overflow.
    const int wide = Random::Range(INT32_MIN, INT32_MAX);
    ASSERT_LT(wide, INT32_MAX);
    const float f = Random::Range(0.01f, 0.08f);
    ASSERT_GE(f, 0.01f);
    // Unlike the integer form, the float form may return its upper bound.
    ASSERT_LE(f, 0.08f);
    const float u = Random::Value();
    ASSERT_GE(u, 0.f);
    ASSERT_LE(u, 1.f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
}

// The clock's source and the TZ variable are shared by the whole process, so what one test sets
// could reach the next. TearDown drops the fake source.
class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Clock::SetSource(nullptr);
    if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
    else unsetenv("TZ");
  }
  void SetTz(const char* tz) {
    if (const char* old = std::getenv("TZ"); old && !savedTz_) savedTz_ = old;
    setenv("TZ", tz, 1);
  }
  // Builds a time from whole seconds and ticks of 100 ns. For example, 5'000'000 ticks add half a
  // second. Negative seconds give times before 1970.
  static Clock::TimePoint At(std::int64_t seconds, std::int64_t ticks100ns = 0) {
    using namespace std::chrono;
    return Clock::TimePoint(duration_cast<system_clock::duration>(seconds * 1s + nanoseconds(ticks100ns * 100)));
  }
  std::optional<std::string> savedTz_;
};

TEST_F(ClockTest, UnixSecondsFollowTheSource) {
  // One tick short of the next second, so rounding at any step would show as second 41 in place of
  // 40.
  Clock::SetSource([] { return At(1000000000, 9'999'999); });
  EXPECT_EQ(Clock::UnixSeconds(), 1000000000);  // truncated, not rounded
  const platform::CivilTime c = Clock::UtcNow();
  EXPECT_EQ(c.year, 2001);
  EXPECT_EQ(c.month, 9);
  EXPECT_EQ(c.day, 9);
  EXPECT_EQ(c.hour, 1);
  EXPECT_EQ(c.minute, 46);
  EXPECT_EQ(c.second, 40);
  EXPECT_EQ(c.ticks, 9'999'999);
}

TEST_F(ClockTest, IsoTextDropsTrailingFractionZeros) {
  // Seven digits are the full precision. 1'230'000 ticks are .1230000 and print as .123, a single
  // tick needs all seven digits, and zero ticks leave out the dot as well.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "2001-09-09T01:46:40Z"},
      {5'000'000, "2001-09-09T01:46:40.5Z"},
      {1'230'000, "2001-09-09T01:46:40.123Z"},
      {1, "2001-09-09T01:46:40.0000001Z"},
  };
  for (auto [ticks, text] : cases) EXPECT_EQ(Clock::Iso8601Utc(At(1000000000, ticks)), text);
}

// The calendar fields of UTC times, before 1970, across leap days and centuries, at whole
// seconds and just before them, are gmtime_r's (over the clock's whole range, 1678-2261).
TEST_F(ClockTest, UtcFieldsAreGmtimes) {
  // Besides the epoch and the second before it, these are the first and last seconds of 29
  // February 2000, the start of 1 March 2100 (a year without a leap day), the start of 1900 and
  // the end of 2099.
  std::vector<std::int64_t> seconds = {0, -1, 951782400, 951868799, 4107542400, -2208988800, 4102444799};
  // A step is 7'777'777 seconds, about 90 days and half an hour, so both the date and the time of
  // day move between samples.
  for (std::int64_t s = -9'000'000'000; s < 9'000'000'000; s += 7'777'777'777 / 1000) seconds.push_back(s);
  for (std::int64_t s : seconds) {
    for (std::int64_t ticks : {0, 9'999'999}) {
      // With ticks set, the time tested is one tick before s. For s = 0 that is second -1 plus
      // 0.9999999, which belongs to 23:59:59 on 31 December 1969. Truncating toward zero would put
      // it in 1970.
      const std::time_t whole = static_cast<std::time_t>(ticks ? s - 1 : s);
      std::tm tm{};
      ASSERT_NE(gmtime_r(&whole, &tm), nullptr);
      const platform::CivilTime c = Clock::ToUtc(At(ticks ? s - 1 : s, ticks));
      const std::string got = std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) +
                              " " + std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" + std::to_string(c.second);
      const std::string want = std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1) + "-" +
                               std::to_string(tm.tm_mday) + " " + std::to_string(tm.tm_hour) + ":" +
                               std::to_string(tm.tm_min) + ":" + std::to_string(tm.tm_sec);
      ASSERT_EQ(got, want) << "at " << s;
      EXPECT_EQ(c.ticks, ticks);
      EXPECT_EQ(c.utcOffsetSeconds, 0);
    }
  }
  EXPECT_EQ(Clock::Iso8601Utc(At(-2208988800, 10)), "1900-01-01T00:00:00.000001Z");
  EXPECT_EQ(Clock::Iso8601Utc(At(4102444799, 9'999'999)), "2099-12-31T23:59:59.9999999Z");
}

// From a zone of TZ back to the system's, the offset is the system zone's once more.
TEST_F(ClockTest, LocalTimeFollowsTzBeingUnsetAgain) {
  // The sign in a POSIX zone is reversed: -5:45 means east of Greenwich, an offset of +20700
  // seconds.
  SetTz("<+0545>-5:45");
  EXPECT_EQ(Clock::ToLocal(At(1000000000)).utcOffsetSeconds, (5 * 60 + 45) * 60);
  unsetenv("TZ");
  // localtime_r is not required to read TZ again by itself, so tzset makes the C library notice
  // the change before it supplies the expected offset.
  tzset();
  std::tm tm{};
  const std::time_t at = 1000000000;
  localtime_r(&at, &tm);
  EXPECT_EQ(Clock::ToLocal(At(1000000000)).utcOffsetSeconds, tm.tm_gmtoff);
  // Switching back once more shows that an offset remembered from the system zone does not outlive
  // the change.
  SetTz("<+0545>-5:45");
  EXPECT_EQ(Clock::ToLocal(At(1000000000)).utcOffsetSeconds, (5 * 60 + 45) * 60);
}

TEST_F(ClockTest, LocalTimeCarriesTheZoneOffset) {
  SetTz("<+0545>-5:45");  // POSIX form: no time-zone database needed
  const platform::CivilTime local = Clock::ToLocal(At(1000000000));
  EXPECT_EQ(local.utcOffsetSeconds, (5 * 60 + 45) * 60);
  // 01:46:40 UTC plus 5:45 is 07:31:40.
  EXPECT_EQ(local.hour, 7);
  EXPECT_EQ(local.minute, 31);
  // A positive value lies west of Greenwich, so this offset is -12600 seconds.
  SetTz("<-0330>3:30");
  EXPECT_EQ(Clock::ToLocal(At(1000000000)).utcOffsetSeconds, -(3 * 60 + 30) * 60);
}
