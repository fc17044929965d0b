// The report's JSON text is written straight from the records; these tests hold it to the
// bytes the earlier writer gave, which built the whole JSON tree first and had nlohmann dump
// each string. That writer is kept below as the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/Exception.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportMessageBuilder.h"
#include "platform/Clock.h"

namespace {

using namespace Ostrel::ToolkitLibrary;

// --- the reference: tree first, each string through nlohmann's dump ---------------------

void ReferenceNumber(double d, std::string& out) {
  // JSON has no form for NaN or infinity, and to_chars would write "nan" or "inf", which no JSON
  // parser has to accept.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double,
  // which fits easily in 64 characters. It writes no terminator, so the length comes from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  out += text;
  // 3.0 comes out of to_chars as "3" and becomes "3.0"; 1e300 comes out as "1e+300" and stays as
  // it is.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void ReferenceText(const std::string& s, std::string& out) {
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends to out and calls itself for each array element and object member, so the recursion is as
// deep as the value is nested.
void ReferenceValue(const Json& j, std::string& out) {
  switch (j.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: out += std::to_string(j.get<std::int64_t>()); break;
    // Kept apart from the signed case because the largest uint64 value, used in the custom data
    // below, does not fit in an int64.
    case Json::value_t::number_unsigned: out += std::to_string(j.get<std::uint64_t>()); break;
    case Json::value_t::number_float: ReferenceNumber(j.get<double>(), out); break;
    case Json::value_t::string: ReferenceText(j.get_ref<const std::string&>(), out); break;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : j) {
        if (!first) out += ',';
        first = false;
        ReferenceValue(e, out);
      }
      out += ']';
      break;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ',';
        first = false;
        ReferenceText(it.key(), out);
        out += ':';
        ReferenceValue(it.value(), out);
      }
      out += '}';
      break;
    }
    case Json::value_t::binary: out += j.dump(); break;
    case Json::value_t::discarded: break;
  }
}

// The tree comes from ToolkitJson's own ToJsonValue, so this reference is independent only in how
// a tree becomes text.
template <class T>
std::string ReferenceJson(const T& value) {
  std::string out;
  ReferenceValue(ToolkitJson::ToJsonValue(value), out);
  return out;
}

// --- odd texts ---------------------------------------------------------------------------

const std::string kOdd =
    std::string("q\"uote\\back/slash\b\f\n\r\t") + std::string("\0\x01\x1f\x7f", 4) +
    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";  // é, €, an emoji
// Covers different ways to break UTF-8: a lead byte followed by a plain character, a sequence cut
// short, a stray continuation byte, overlong forms (C0 AF, E0 80 80), a surrogate (ED A0 80) and a
// code point above U+10FFFF (F4 90 80 80). The literal is split after \x82 because the following c
// is a hex digit and would join the escape.
const std::string kBadUtf8 = "a\xC3(b\xE2\x82" "c\xF0\x9F\x98\xFF\x80\xC0\xAF\xED\xA0\x80z\xF4\x90\x80\x80\xE0\x80\x80";
// The first three bytes of a four-byte character, so the sequence is broken by the end of the
// string and not by a wrong byte after it.
const std::string kTruncated = "tail \xF0\x9F\x98";

// Builds n well-formed lines; for i = 0 the line is Game.Ns0.Runner:Tick (int, "x") (at
// src/run0.cpp:10).
std::string ManyLines(int n) {
  std::string trace;
  for (int i = 0; i < n; ++i)
    trace += "Game.Ns" + std::to_string(i) + ".Runner:Tick (int, \"x\") (at src/run" + std::to_string(i) +
             ".cpp:" + std::to_string(10 + i) + ")\n";
  // The tail breaks the pattern on purpose: kOdd has a line feed inside it, and "\r\n\n" adds a
  // carriage return and an empty line.
  trace += "odd line without shape " + kOdd + "\r\n\n" + kBadUtf8 + "\n";
  return trace;
}

// The trace goes in twice, once to be parsed into line records and once as raw text, so both forms
// are compared.
std::shared_ptr<ReportMessage> LogReport(const std::string& message, const std::string& trace) {
  return ReportMessageBuilder::New()
      .SetEnvironmentDetails()
      .SetBundleIdentifier()
      .SetMachineName(std::string("box ") + kOdd)
      .SetExceptionDetails(message, trace)
      .SetVersion(std::string("1.2.3"))
      .SetStackTraceString(trace)
      .Build();
}

// The outer exception is a local that is gone by the time the caller writes the report, so the
// report must hold all it needs without pointing back to it.
std::shared_ptr<ReportMessage> ExceptionReport() {
  auto inner = std::make_shared<engine::Exception>("ArgumentException", "System.ArgumentException",
                                                   "inner " + kBadUtf8);
  inner->SetStackTrace("  at Game.Inner.Fail (int) [0x0] in src/inner.cpp:7\n  at <odd> in " + kOdd + ":12");
  (*inner->Data())[kOdd] = kTruncated;
  engine::Exception outer("InvalidOperationException", "System.InvalidOperationException", "outer " + kOdd, inner);
  outer.SetStackTrace("  at Game.Outer.Run () [0x00012] in <filename unknown>:0\n\n  at Game.Outer.Main () [0x0] in src/main.cpp:3");
  (*outer.Data())["k"] = "v";
  (*outer.Data())[""] = "";
  auto tags = std::make_shared<ReportTags>(ReportTags{"a", "", kOdd, kBadUtf8});
  auto custom = std::make_shared<ReportCustomData>();
  (*custom)["int"] = -42;
  (*custom)["big"] = std::numeric_limits<std::uint64_t>::max();
  (*custom)["small"] = std::numeric_limits<std::int64_t>::min();
  (*custom)["float"] = 0.1;
  (*custom)["whole"] = 3.0;
  (*custom)["exp"] = 1e300;
  (*custom)["nan"] = std::nan("");
  (*custom)["bool"] = true;
  (*custom)["null"] = nullptr;
  (*custom)[kOdd] = Json{{"nested", {1, "two", kBadUtf8, Json::array(), Json::object()}}};
  auto user = std::make_shared<ReportIdentifierMessage>(std::string("u-1"));
  user->IsAnonymous = true;
  user->Email = kOdd;
  user->FullName = kTruncated;
  // An empty string is written as "", unlike an optional without a value, which is written as
  // null.
  user->FirstName = std::string();
  return ReportMessageBuilder::New()
      .SetEnvironmentDetails()
      .SetMachineName(std::nullopt)
      .SetExceptionDetails(&outer)
      .SetVersion(std::nullopt)
      .SetBundleIdentifier()
      .SetTags(tags)
      .SetCustomData(custom)
      .SetUser(user)
      .Build();
}

// Sets the members directly instead of using the builder, to reach values that a builder run on
// this device would hardly give.
std::shared_ptr<ReportMessage> HandMadeReport() {
  auto report = std::make_shared<ReportMessage>();
  // The count is in microseconds: 1000000123 seconds and 456789 microseconds, which is
  // 2001-09-09T01:48:43.456789 UTC.
  report->OccurredOn = std::chrono::system_clock::time_point(std::chrono::microseconds(1000000123456789LL));
  auto env = std::make_shared<ReportEnvironmentMessage>(ReportEnvironmentMessage::Empty{});
  env->RefreshRate = 59.94;
  // to_chars keeps the sign, so the reference writes -0.0 here.
  env->UtcOffset = -0.0;
  env->ResolutionWidth = -1;
  env->SystemMemorySize = std::numeric_limits<int>::max();
  env->Locale = std::string();
  env->LoadedLevels = std::vector<ReportLoadedSceneMessage>{{kOdd, 0, true}, {std::nullopt, 7, false}};
  report->Details->Environment = env;
  auto error = std::make_shared<ReportErrorMessage>();
  // Present but empty containers are written as [] or {}, where a null pointer or empty optional
  // gives null.
  error->StackTrace = std::vector<ReportErrorStackTraceLineMessage>{};
  error->Data = std::make_shared<engine::ExceptionData>();
  report->Details->Error = error;
  report->Details->Tags = std::make_shared<ReportTags>();
  report->Details->CustomData = std::make_shared<ReportCustomData>();
  report->Details->User = std::make_shared<ReportIdentifierMessage>();
  return report;
}

struct ReportCase {
  const char* name;
  std::function<std::shared_ptr<ReportMessage>()> make;
};

TEST(ReportJsonText, MatchesTheTreeWritersBytesForEveryKindOfReport) {
  // 60000/1001 is about 59.94006 and has no short decimal form, so the refresh rate exercises long
  // number text. It is set before the loop because the reports are made inside it.
  engine::Screen::SetRefreshRate(60000, 1001);
  const std::vector<ReportCase> cases{
      {"log error, one line", [] { return LogReport("boom", "A:B (int) (at f:3)"); }},
      {"log error, odd texts, many lines", [] { return LogReport("msg " + kOdd + kBadUtf8, ManyLines(200)); }},
      {"log error, truncated UTF-8 at the end", [] { return LogReport(kTruncated, kTruncated); }},
      {"log error, message only", [] { return LogReport("only a message", ""); }},
      {"exception with inner exception, data, tags, custom data, user", ExceptionReport},
      {"empty parts and unusual numbers", HandMadeReport},
      {"nothing set", [] { return std::make_shared<ReportMessage>(); }},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made once and given to both writers; two separate reports could differ in their time stamp
    // or device snapshot.
    const std::shared_ptr<ReportMessage> report = c.make();
    const std::string text = ToolkitJson::ToJson(*report);
    EXPECT_EQ(text, ReferenceJson(*report));
    // Parsing the text again would catch malformed output that both writers happened to agree on.
    EXPECT_FALSE(ToolkitJson::FromJson(text).is_discarded());
  }
}

TEST(ReportJsonText, ParsedLinesAndEnvironmentAloneMatchToo) {
  auto error = std::make_shared<ReportErrorMessage>(std::string("m"), ManyLines(3));
  EXPECT_EQ(ToolkitJson::ToJson(*error), ReferenceJson(*error));
  // The constructor takes a snapshot of the device, so one object serves both sides of the
  // comparison.
  ReportEnvironmentMessage env;
  EXPECT_EQ(ToolkitJson::ToJson(env), ReferenceJson(env));
  EXPECT_EQ(ToolkitJson::ToJson(error->StackTrace), ReferenceJson(error->StackTrace));
}

// Strings of the bytes that decide escaping and UTF-8 repair, mixed at random (fixed seed):
// every one must come out as nlohmann's dump writes it with bad bytes replaced.
TEST(ReportJsonText, StringEscapingMatchesNlohmannOnRandomBytes) {
  // The bytes from 0x80 to 0xBF sit on both sides of the limits that UTF-8 sets for the second
  // byte: E0 needs at least A0, ED at most 9F, F0 at least 90 and F4 at most 8F.
  const unsigned char alphabet[] = {0x00, 0x01, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1F, ' ', '"', '\\', '/', 'a',
                                    0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                    0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int> length(0, 10);
  // Both bounds are inclusive, hence the - 1. The standard does not fix how a distribution uses
  // the generator, so another standard library may try other strings from the same seed.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  int mismatches = 0;
  // Stops after five mismatches, since one wrong rule could otherwise fill the log with thousands
  // of them.
  for (int n = 0; n < 50000 && mismatches < 5; ++n) {
    std::string s;
    // A length of 0 is possible, so the empty string is tried as well.
    for (int k = length(random); k > 0; --k) s += static_cast<char>(alphabet[pick(random)]);
    std::string expected;
    ReferenceText(s, expected);
    std::string actual;
    detail::AppendQuoted(actual, s);
    if (actual != expected) {
      ++mismatches;
      ADD_FAILURE() << "bytes " << testing::PrintToString(s) << " gave " << testing::PrintToString(actual)
                    << ", expected " << testing::PrintToString(expected);
    }
  }
}

}  // namespace
