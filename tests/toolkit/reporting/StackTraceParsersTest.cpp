// Tests of the two stack-trace parsers: the log shape and the exception shape, including
// the odd lines the engine or a caller may hand them.
// Each case is one input line and the record it must give.
#include <gtest/gtest.h>

#include <optional>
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

}  // namespace
