// lunder's log: what the terminal shows of each entry, what the file keeps, and the file
// of the run before kept beside the new one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Process.h"
#include "app/DesktopLog.h"
#include "engine/Debug.h"

// A place that logs once per test run, so its frames are looked up for the first time.
namespace DesktopLogFixtures {
// Checks the desktop log from both ends: the pure text functions are compared with exact strings,
// and the file tests open a log in a fresh folder, log through engine::Debug and read the result.
// Those tests close the log by leaving an inner scope before reading, because its destruction is
// what guarantees that waiting entries are written. This helper is kept out of line so that its
// own name appears as a frame in the trace.
struct NewPlace {
  [[gnu::noinline]] static void Fail() { engine::Debug::LogError("from a new place"); }
};
}  // namespace DesktopLogFixtures

namespace app {
namespace {

using apptest::ReadText;
using engine::LogType;
namespace fs = std::filesystem;

TEST(DesktopLog, TerminalShowsProblemsOneLineEachAndTracesOnlyWhenVerbose) {
  const std::string stack = "Game:Run () (at game.cpp:3)\n<Module>:main () (at main.cpp:5)\n";
  // The default rules show problems on one line each, verbose adds further lines and the trace,
  // and terminal set to false silences the output.
  const DesktopLog::Rules plain{}, verbose{.terminal = true, .verbose = true}, off{.terminal = false};
  const std::string file = "/data/lunder.log";
  struct Case {
    const char* name;
    LogType type;
    std::string message;
    DesktopLog::Rules rules;
    std::string shown;
  };
  // Each row gives a name for the failure message, then type, message, rules and the exact text
  // expected. An empty string means the terminal shows nothing.
  const Case cases[] = {
      {"log entry", LogType::Log, "Lunder 1.0.0: headless", plain, ""},
      {"warning", LogType::Warning, "careful", plain, "Warning: careful\n"},
      {"error", LogType::Error, "broken", plain, "Error: broken\n"},
      {"exception", LogType::Exception, "NullReferenceException: gone", plain, "Exception: NullReferenceException: gone\n"},
      {"lines beyond the first", LogType::Error, "first\nsecond", plain, "Error: first [...]\n"},
      {"verbose error", LogType::Error, "broken", verbose, "Error: broken\n" + stack},
      {"verbose keeps every line", LogType::Warning, "first\nsecond", verbose, "Warning: first\nsecond\n"},
      {"no terminal", LogType::Error, "broken", off, ""},
      {"configuration server away", LogType::Error, "[Initialiser] Failed to connect to 127.0.0.1 port 8000", plain,
       "lunder: the configuration server was not reached; the game goes on without it (details in /data/lunder.log)\n"},
      {"configuration server away, verbose", LogType::Error, "[Initialiser] HTTP/1.1 503 Service Unavailable", verbose,
       "Error: [Initialiser] HTTP/1.1 503 Service Unavailable\n" + stack},
      {"a reply without details is an error", LogType::Error, "[Initialiser] No configuration details", plain,
       "Error: [Initialiser] No configuration details\n"},
  };
  for (const Case& c : cases) {
    // Warnings are given no trace, which is why the verbose warning row expects its two message
    // lines and nothing below them.
    const std::string entryStack = c.type == LogType::Warning ? std::string() : stack;
    EXPECT_EQ(DesktopLog::TerminalText(c.type, c.message, entryStack, c.rules, file), c.shown) << c.name;
  }
  // The same notice with an empty file path has to drop the part in brackets.
  EXPECT_EQ(DesktopLog::TerminalText(LogType::Error, "[Initialiser] timed out", "", plain, ""),
            "lunder: the configuration server was not reached; the game goes on without it\n")
      << "without a log file there is nothing to point at";
}

TEST(DesktopLog, FileKeepsEveryEntryWithItsTraceAndTheRunBefore) {
  const fs::path dir = apptest::FreshDir("desktop-log");
  // Two earlier runs are laid out so the rotation can be seen: opening must move lunder.log to
  // lunder.log.1, replacing the older text there.
  std::ofstream(dir / "lunder.log") << "the run before\n";
  std::ofstream(dir / "lunder.log.1") << "the run before that\n";
  {
    DesktopLog log;
    std::string error;
    ASSERT_TRUE(log.Open(dir.string(), error)) << error;
    EXPECT_EQ(fs::path(log.path()), fs::absolute(dir / "lunder.log"));
    // Terminal output is switched off so the entries reach the file without cluttering the test's
    // own output.
    log.Install({.terminal = false});
    engine::Debug::Log("starting");
    engine::Debug::LogError("broken");
  }
  EXPECT_EQ(ReadText(dir / "lunder.log.1"), "the run before\n");
  const std::string text = ReadText(dir / "lunder.log");
  std::istringstream in(text);
  std::string first, second, frame;
  std::getline(in, first);
  std::getline(in, second);
  std::getline(in, frame);
  // The Z is the end of the timestamp, so the match covers the layout without depending on the
  // time of the run.
  EXPECT_NE(first.find("Z Log: starting"), std::string::npos) << text;
  EXPECT_NE(second.find("Z Error: broken"), std::string::npos) << text;
  // Searching backwards from position 0 can only match at the start, so this tests that the line
  // begins with four spaces.
  EXPECT_EQ(frame.rfind("    ", 0), 0u) << "the trace is indented under its entry: " << text;
  // The trace has to name the function that logged, which is this test's body, so renaming the
  // test means changing this string.
  EXPECT_NE(text.find("FileKeepsEveryEntryWithItsTraceAndTheRunBefore"), std::string::npos) << text;
  // The log is left alone once its owner is gone.
  testing::internal::CaptureStderr();
  // With the DesktopLog destroyed, the warning must go to stderr in the plain form and leave the
  // closed file unchanged.
  engine::Debug::LogWarning("after");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: after\n");
  EXPECT_EQ(ReadText(dir / "lunder.log").find("after"), std::string::npos);
}

// The entry waits for its frames off the thread that logged; what is logged after it still
// comes after it, and nothing is left unwritten when the log is let go.
TEST(DesktopLog, AnEntryFromANewPlaceKeepsItsTraceAndItsPlaceInTheFile) {
  const fs::path dir = apptest::FreshDir("desktop-log-order");
  {
    DesktopLog log;
    std::string error;
    ASSERT_TRUE(log.Open(dir.string(), error)) << error;
    log.Install({.terminal = false});
    // The first entry needs its frames looked up while the second follows at once, which is the
    // case where the order could be lost.
    DesktopLogFixtures::NewPlace::Fail();
    engine::Debug::Log("right after");
  }
  const std::string text = ReadText(dir / "lunder.log");
  const std::size_t entry = text.find("Z Error: from a new place\n");
  // The line number is left out of the match so edits to this file do not break it, but the path
  // and the helper's names must agree.
  const std::size_t frame = text.find("    DesktopLogFixtures.NewPlace:Fail () (at tests/app/DesktopLogTest.cpp:");
  const std::size_t after = text.find("Z Log: right after\n");
  // These come before the order checks because npos is the largest value and would make a missing
  // text look like a late one.
  ASSERT_NE(entry, std::string::npos) << text;
  ASSERT_NE(frame, std::string::npos) << text;
  ASSERT_NE(after, std::string::npos) << text;
  EXPECT_LT(entry, frame) << text;
  EXPECT_LT(frame, after) << text;
}

TEST(DesktopLog, AFullFileSaysSoOnceAndTakesNoMore) {
  const fs::path dir = apptest::FreshDir("desktop-log-full");
  {
    DesktopLog log;
    std::string error;
    // The third argument limits the file to 200 characters. Twenty entries of roughly forty
    // characters come to about 800, far past it.
    ASSERT_TRUE(log.Open(dir.string(), error, 200)) << error;
    log.Install({.terminal = false});
    for (int i = 0; i < 20; ++i) engine::Debug::Log("entry " + std::to_string(i));
  }
  const std::string text = ReadText(dir / "lunder.log");
  // The closing notice may go beyond the limit: it is 55 characters long, so 300 leaves room for
  // it but not for many more entries.
  EXPECT_LE(text.size(), 300u) << text;
  EXPECT_NE(text.find("entry 0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("entry 19"), std::string::npos) << text;
  const std::string full = "the log file is full; later entries are left out of it\n";
  // Without this check a shorter text would make the subtraction below wrap around, and substr
  // would throw instead of reporting a failed test.
  ASSERT_GE(text.size(), full.size());
  EXPECT_EQ(text.substr(text.size() - full.size()), full) << text;
}

// Each frame gets its own line with four spaces in front, and an empty trace leaves the entry as a
// single line with nothing after it.
TEST(DesktopLog, FileLinesOfAnEntry) {
  EXPECT_EQ(DesktopLog::FileText("2026-01-02T03:04:05.006Z", LogType::Exception, "Boom: x", "A:b ()\nC:d ()\n"),
            "2026-01-02T03:04:05.006Z Exception: Boom: x\n    A:b ()\n    C:d ()\n");
  EXPECT_EQ(DesktopLog::FileText("T", LogType::Log, "hello", ""), "T Log: hello\n");
}

TEST(DesktopLog, AFolderThatCannotHoldTheLogSaysSo) {
  const fs::path dir = apptest::FreshDir("desktop-log-blocked");
  std::ofstream(dir / "a-file") << "not a folder\n";
  DesktopLog log;
  std::string error;
  // A regular file stands where the folder should be, so lunder.log cannot be created inside it.
  // Open must return false and name the log file in the error.
  EXPECT_FALSE(log.Open((dir / "a-file").string(), error));
  EXPECT_NE(error.find("lunder.log"), std::string::npos) << error;
}

}  // namespace
}  // namespace app
