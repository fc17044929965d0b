// Tests of the two stack-trace parsers: the log shape and the exception shape, including
// the odd lines the engine or a caller may hand them.
// Each case is one input line and the record it must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "ostrel/reporting/ReportErrorMessage.h"
#include "support/LogCapture.h"

// Readable failure output for line records (found by gtest in the record's namespace).
namespace Ostrel::ToolkitLibrary {
void PrintTo(const ReportErrorStackTraceLineMessage& l, std::ostream* os) {
  auto t = [](const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : std::string("null"); };
  *os << "{" << l.LineNumber << ", class " << t(l.ClassName) << ", method " << t(l.MethodName)
      << ", file " << t(l.FileName) << "}";
}
}  // namespace Ostrel::ToolkitLibrary

namespace {

using Ostrel::ToolkitLibrary::ReportErrorMessage;
using Line = Ostrel::ToolkitLibrary::ReportErrorStackTraceLineMessage;
using std::nullopt;
using Text = std::optional<std::string>;

struct Case {
  const char* input;
  int line;
  Text cls, method, file;
};

Line Expected(const Case& c) { return Line{c.line, c.cls, c.file, c.method}; }

TEST(LogStackTraceParser, ParsesEachLineShape) {
  const Case cases[] = {
      {"Spawner:Tick (int) (at Assets/Scripts/Spawner:42)", 42, "Spawner", "Tick(int)", "Assets/Scripts/Spawner"},
      {"Logger:Report (object)", 0, "Logger", "Report(object)", nullopt},
      // No "(": the whole line (less its number) is the file.
      {"Scripts/Spawner:42", 42, nullopt, nullopt, "Scripts/Spawner"},
      // Not a number after the last ":": the line is kept whole.
      {"Scripts/Spawner:abc", 0, nullopt, nullopt, "Scripts/Spawner:abc"},
      // A ":" at the very start counts as no ":".
      {":42", 0, nullopt, nullopt, ":42"},
      // " (at " without a "(" before it: only the part before it survives.
      {"Foo (at Bar:3)", 3, nullopt, nullopt, "Foo"},
      {"  at Game.Foo:Bar (int, string) (at Foo.cs:7)", 7, "Game.Foo", "Bar(int, string)", "Foo.cs"},
      {"Game.Foo:Bar (int) (at Foo.cs: 12 )", 12, "Game.Foo", "Bar(int)", "Foo.cs"},
      // Beyond 32 bits the number does not parse.
      {"A:B () (at f:99999999999)", 0, "A", "B()", "f:99999999999)"},
  };
  for (const Case& c : cases) {
    auto lines = ReportErrorMessage::ParseLogStackTrace(std::string(c.input));
    ASSERT_EQ(lines.size(), 1u) << c.input;
    EXPECT_EQ(lines[0], Expected(c)) << c.input;
  }
}

TEST(LogStackTraceParser, SplitsAtBothLineBreaksAndSkipsEmptyPieces) {
  auto lines = ReportErrorMessage::ParseLogStackTrace(std::string("A:B ()\r\n\r\nC:D (int)\rE:F ()\n"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].ClassName, "A");
  EXPECT_EQ(lines[1].MethodName, "D(int)");
  EXPECT_EQ(lines[2].ClassName, "E");

  EXPECT_TRUE(ReportErrorMessage::ParseLogStackTrace(std::string("")).empty());
  EXPECT_TRUE(ReportErrorMessage::ParseLogStackTrace(std::string("\n\r\n")).empty());
}

// The reporting service tells a repeat by this count before it parses anything.
TEST(LogStackTraceParser, LineCountAgreesWithWhatTheParserKeeps) {
  for (const char* text : {"", "\n", "\n\r\n", "A:B ()", "A:B ()\n", "\nA:B ()", "A:B ()\r\n\r\nC:D (int)\rE:F ()\n",
                           "no shape at all\r\rx", " \n \n"}) {
    EXPECT_EQ(ReportErrorMessage::LogStackTraceLineCount(text), ReportErrorMessage::ParseLogStackTrace(std::string(text)).size())
        << '"' << text << '"';
  }
}

TEST(StackTraceParsers, AbsentTextGivesTheSingleNoneLine) {
  const Line none{0, nullopt, std::string("none"), nullopt};
  EXPECT_EQ(ReportErrorMessage::ParseLogStackTrace(nullopt), std::vector<Line>{none});
  EXPECT_EQ(ReportErrorMessage::ParseExceptionStackTrace(nullopt), std::vector<Line>{none});
}

TEST(ExceptionStackTraceParser, ParsesEachLineShape) {
  const Case cases[] = {
      {"  at Game.Spawner.Tick (System.Int32 n) [0x00012] in /src/Spawner:42", 42, "Game.Spawner",
       "Tick(System.Int32 n)", "/src/Spawner"},
      {"  at Game.Spawner.Tick () [0x00000] in <filename unknown>:0", 0, "Game.Spawner", "Tick()", nullopt},
      {"", 0, nullopt, nullopt, ""},
      {"no colon anywhere", 0, nullopt, nullopt, "no colon anywhere"},
      // Not a number after the last ":": the file is what follows the first "at ".
      {"  at Foo.Bar () [0x0] in file:abc", 0, nullopt, nullopt, "Foo.Bar () [0x0] in file:abc"},
      {"Foo.Bar () [0x0] in file:abc", 0, nullopt, nullopt, "Foo.Bar () [0x0] in file:abc"},
      // A number but no "] in ": the rest of the line is the file.
      {"  at X:12", 12, nullopt, nullopt, "  at X"},
      // No "(" before the marker: no method, the class is everything after "at ".
      {"  at Game.Thing [0x0] in f.cpp:3", 3, "Game.Thing [0x0", nullopt, "f.cpp"},
      {"  at Ns.Outer.Inner.Run (int a, int b) [0x0] in /a/b.cpp:1000", 1000, "Ns.Outer.Inner",
       "Run(int a, int b)", "/a/b.cpp"},
  };
  for (const Case& c : cases) {
    auto lines = ReportErrorMessage::ParseExceptionStackTrace(std::string(c.input));
    ASSERT_EQ(lines.size(), 1u) << c.input;
    EXPECT_EQ(lines[0], Expected(c)) << c.input;
  }
}

TEST(ExceptionStackTraceParser, EveryPieceBetweenLineFeedsIsALine) {
  auto lines = ReportErrorMessage::ParseExceptionStackTrace(
      std::string("  at A.B.C () [0x0] in a:1\n\n  at D.E.F () [0x0] in d:2\n"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].ClassName, "A.B");
  EXPECT_EQ(lines[1].FileName, "");
  EXPECT_EQ(lines[2].LineNumber, 2);
  EXPECT_EQ(lines[3].FileName, "");  // the trailing line feed leaves one empty line
}

TEST(ExceptionStackTraceParser, AnOddLineEndsParsingWithWhatWasReadAndSaysSoInTheLog) {
  lunder_test::LogCapture logs;
  // The second line has its address marker before the method's dot.
  auto lines = ReportErrorMessage::ParseExceptionStackTrace(std::string(
      "  at Game.A.B () [0x0] in f:1\n [0x1] at A.B (x) ] in f:3\n  at C.D.E () [0x0] in g:2"));
  logs.Stop();
  std::vector<std::string> logged;
  for (const auto& e : logs.Entries()) logged.push_back(e.message);

  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].ClassName, "Game.A");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].rfind("[Reporter] Error parsing Quarn stack trace: ", 0), 0u) << logged[0];
}

// --- the parsers as they were first written (copying each line), the reference below ------

namespace earlier {

constexpr std::size_t npos = std::string::npos;
std::size_t LastPos(const std::string& s, std::string_view what, std::size_t atOrBefore = npos) {
  std::size_t r = s.rfind(what, atOrBefore);
  return r == 0 ? npos : r;
}
std::size_t FirstPos(const std::string& s, std::string_view what) {
  std::size_t r = s.find(what);
  return r == 0 ? npos : r;
}
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
std::string Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}
std::optional<std::int32_t> ParseInt32(std::string_view s) {
  std::string t = Trim(s);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + (t[i] - '0');
    if (v > std::int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

Line ParseLogLine(std::string l) {
  int n = 0;
  if (std::size_t i = LastPos(l, ":"); i != npos) {
    std::string tail = l.substr(i + 1);
    std::erase(tail, ')');
    if (auto v = ParseInt32(tail)) {
      n = *v;
      l.resize(i);
    }
  }
  std::optional<std::string> file;
  if (std::size_t j = LastPos(l, " (at "); j != npos) {
    file = l.substr(j + 5);
    l.resize(j);
  }
  std::size_t p = LastPos(l, "(");
  if (p == npos) return Line{n, std::nullopt, l, std::nullopt};
  std::optional<std::string> method;
  if (std::size_t c = LastPos(l, ":", p); c != npos) {
    method = ReplaceAll(Trim(std::string_view(l).substr(c + 1)), " (", "(");
    l.resize(c);
  }
  std::string cls = Trim(l);
  if (cls.starts_with("at ")) cls.erase(0, 3);
  return Line{n, cls, file, method};
}

Line ParseExceptionLine(std::string l) {
  std::size_t i = LastPos(l, ":");
  if (i == npos) return Line{0, std::nullopt, l, std::nullopt};
  auto v = ParseInt32(std::string_view(l).substr(i + 1));
  if (!v) {
    std::size_t at = FirstPos(l, "at ");
    return Line{0, std::nullopt, at == npos ? l : l.substr(at + 3), std::nullopt};
  }
  l.resize(i);
  std::size_t k = LastPos(l, "] in ");
  if (k == npos) return Line{*v, std::nullopt, l, std::nullopt};
  std::optional<std::string> file = l.substr(k + 5);
  if (*file == "<filename unknown>") file.reset();
  std::string s = l.substr(0, k);
  std::optional<std::string> method;
  if (std::size_t p = LastPos(s, "("); p != npos) {
    if (std::size_t d = LastPos(s, ".", p); d != npos) {
      std::size_t e = FirstPos(s, "[0x");
      if (e == npos) e = s.size();
      if (e < d + 1) throw std::out_of_range("Length cannot be less than zero.");
      method = ReplaceAll(Trim(std::string_view(s).substr(d + 1, e - d - 1)), " (", "(");
      s.resize(d);
    }
  }
  std::optional<std::string> cls;
  if (std::size_t at = FirstPos(s, "at "); at != npos) cls = s.substr(at + 3);
  return Line{*v, cls, file, method};
}

std::vector<Line> ParseLog(const std::string& text) {
  std::vector<Line> out;
  try {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == npos) end = text.size();
      if (end > start) out.push_back(ParseLogLine(text.substr(start, end - start)));
      start = end + 1;
    }
  } catch (const std::exception&) {
  }
  return out;
}

std::vector<Line> ParseException(const std::string& text) {
  std::vector<Line> out;
  try {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = text.find('\n', start);
      out.push_back(ParseExceptionLine(text.substr(start, end == npos ? npos : end - start)));
      if (end == npos) break;
      start = end + 1;
    }
  } catch (const std::exception&) {
  }
  return out;
}

}  // namespace earlier

// Traces made of the pieces both shapes are cut at, in random order (fixed seed): each must
// parse as the first, copying parsers parsed it.
TEST(StackTraceParsers, AgreeWithTheEarlierParsersOnRandomTraces) {
  const char* pieces[] = {"at ", " (at ", ":", "12", "-3", "+7", "2147483648", ")", "(", " (", "[0x0]", "[0x",
                          "] in ", "<filename unknown>", ".", "Ns", "Class", "Method", " ", "\t", "int", "\r",
                          "\n", "\n", "\r\n", "x", ".[0x", "Method(", "] in f:1",
                          "  at Ns.Class.Method (int) [0x0] in f.cpp:12", "Class:Method (int) (at f.cpp:3)"};
  std::mt19937 random(1224);
  std::uniform_int_distribution<int> count(0, 24);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  lunder_test::LogCapture quiet;  // odd lines are logged; that is not what is compared here
  for (int n = 0; n < 20000; ++n) {
    std::string trace;
    for (int k = count(random); k > 0; --k) trace += pieces[pick(random)];
    ASSERT_EQ(ReportErrorMessage::ParseLogStackTrace(trace), earlier::ParseLog(trace)) << testing::PrintToString(trace);
    ASSERT_EQ(ReportErrorMessage::ParseExceptionStackTrace(trace), earlier::ParseException(trace))
        << testing::PrintToString(trace);
  }
}

}  // namespace
