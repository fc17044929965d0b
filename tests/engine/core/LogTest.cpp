// The log: entries reach the notification from any thread, carry stack traces in the
// platform's shapes, and are traced; exceptions keep the trace of where they were thrown.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "engine/Engine.h"
#include "support/TraceCapture.h"

using namespace engine;

// Defined out of line and never inlined, so each is a frame of its own.
namespace VantorGames {
// Small functions in a named namespace capture, log or throw, and the tests expect those functions
// at the top of the resulting stacks. A capture holds frames first and becomes text only when
// someone wants it, so several tests check both that the text is not there yet and that it is
// right once asked for. Handlers, outputs and quiet mode are process-wide, and the handlers refer
// to locals of the test, so each test takes off what it put on before it returns.
struct GameManager {
  static std::string KillPlayer();
  static std::string Exceptional();
  static void Fail();
};
[[gnu::noinline]] std::string GameManager::KillPlayer() { return CaptureLogStackTrace(); }
[[gnu::noinline]] std::string GameManager::Exceptional() { return CaptureExceptionStackTrace(); }
[[gnu::noinline]] void GameManager::Fail() { Throw(InvalidOperationException("no player")); }

// Kept for the tests that expect a stack's text not to be there yet. Do not log or throw through
// these elsewhere: a place already looked up could have its text at hand and spoil that check.
struct Unseen {
  [[gnu::noinline]] static void Fail() { Debug::LogError("from a place never logged from"); }
  [[gnu::noinline]] static void Throws() { Throw(InvalidOperationException("thrown from a new place")); }
};

// The caller only gets the routine object back, so the trace is handed out through this global.
std::string g_blinkTrace;
struct Lamp {
  static Routine Blink(int times);
};
Routine Lamp::Blink(int times) {
  // Waiting first puts the capture in a resumed frame, which is the case the test is about.
  co_await NextFrame{};
  g_blinkTrace = CaptureLogStackTrace();
}
}  // namespace VantorGames

namespace {

// The destructor turns printing back on even when a failed ASSERT leaves the test early. It does
// not restore the earlier value, so an inner one would end the quiet of an outer one.
struct Quiet {
  Quiet() { Debug::SetQuiet(true); }
  ~Quiet() { Debug::SetQuiet(false); }
};

// A final newline adds no empty entry, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b". Empty text gives an empty list, so callers check the size before taking the first line.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < s.size()) {
    auto nl = s.find('\n', start);
    if (nl == std::string::npos) nl = s.size();
    out.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

TEST(StackTrace, LogShapeStartsAtTheCallerWithClassMethodAndLine) {
  auto lines = Lines(VantorGames::GameManager::KillPlayer());
  ASSERT_GE(lines.size(), 2u);
  const std::string& top = lines[0];
  // A result of 0 means the line begins with this text. The line number is left out of the
  // comparison, as it moves with each edit.
  EXPECT_EQ(top.rfind("VantorGames.GameManager:KillPlayer () (at ", 0), 0u) << top;
  EXPECT_NE(top.find("LogTest.cpp:"), std::string::npos) << top;
  EXPECT_EQ(top.back(), ')');
  for (auto& l : lines)
    for (const char* machinery : {"boost", "engine.detail", "CapturedStack", "CaptureLogStackTrace"})
      EXPECT_EQ(l.find(machinery), std::string::npos) << "capture machinery leaked: " << l;
}

// A report must not carry the build machine's folders, and a routine's frame is the
// compiler's resume function for it: both are shown the way the program's own code reads.
TEST(StackTrace, FilesAreNamedFromTheSourceTreeAndRoutinesByTheirOwnName) {
  Routine routine = VantorGames::Lamp::Blink(3);
  // After the release the handle belongs to this test, which has to destroy the frame itself. The
  // first resume runs to the wait, and the second takes the capture and finishes the body.
  Routine::Handle frame = routine.Release();
  frame.resume();  // up to the first wait
  frame.resume();
  frame.destroy();
  auto lines = Lines(VantorGames::g_blinkTrace);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("VantorGames.Lamp:Blink (int) (at tests/engine/core/LogTest.cpp:", 0), 0u) << lines[0];

  const std::string top = Lines(VantorGames::GameManager::KillPlayer())[0];
  EXPECT_NE(top.find("(at tests/engine/core/LogTest.cpp:"), std::string::npos) << top;
}

// With only entry handlers listening, nothing prints and nothing takes the output, the
// frames of an entry are not looked up on the thread that logged it; the text is there
// for whoever asks, on any thread, in the order asked.
TEST(StackTrace, AnEntryWhoseTextNobodyReadsIsLookedUpOnlyWhenAsked) {
  Quiet quiet;
  std::vector<CapturedStack> stacks;
  // This handler gets the captured stack and not its text, so listening here does not force a
  // lookup. The copies kept in the list are asked about after logging is over.
  EventToken token = Debug::AddEntryHandler([&](const std::string&, const CapturedStack& s, LogType) { stacks.push_back(s); });
  VantorGames::Unseen::Fail();
  // Raised with ready-made text, so its stack has text from the start, unlike the one captured
  // above.
  Debug::logMessageReceived().Raise("raised", "Game:Run () (at game.cpp:3)\n", LogType::Error);
  Debug::RemoveEntryHandler(token);
  ASSERT_EQ(stacks.size(), 2u);
  // Asking this way never starts a lookup; it gives null until the text exists.
  EXPECT_EQ(stacks[0].TryLogText(), nullptr) << "looked up while logging";
  ASSERT_NE(stacks[1].TryLogText(), nullptr);
  EXPECT_EQ(*stacks[1].TryLogText(), "Game:Run () (at game.cpp:3)\n");

  std::vector<std::string> seen;
  // The second stack is ready at once and the first still has to be looked up, yet their callbacks
  // must come in the order asked.
  stacks[0].WhenResolved([&](const std::string& text) { seen.push_back(text); });
  stacks[1].WhenResolved([&](const std::string& text) { seen.push_back(text); });
  // The callbacks may run on another thread, so the list is read only after this wait; a timeout
  // ends the test here.
  ASSERT_TRUE(WaitForResolvedStacks(std::chrono::seconds(10)));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].rfind("VantorGames.Unseen:Fail () (at tests/engine/core/LogTest.cpp:", 0), 0u) << seen[0];
  EXPECT_EQ(seen[1], "Game:Run () (at game.cpp:3)\n");
  // The looked-up text stays with the stack, so it can now be had without waiting.
  ASSERT_NE(stacks[0].TryLogText(), nullptr);
  EXPECT_EQ(*stacks[0].TryLogText(), seen[0]);

  // A handler that takes the text gets it resolved, as before.
  std::string text;
  EventToken plain = Debug::logMessageReceived().Add([&](const std::string&, const std::string& t, LogType) { text = t; });
  VantorGames::Unseen::Fail();
  Debug::logMessageReceived().Remove(plain);
  EXPECT_EQ(text.rfind("VantorGames.Unseen:Fail () (at tests/engine/core/LogTest.cpp:", 0), 0u) << text;
}

TEST(StackTrace, ExceptionShape) {
  auto lines = Lines(VantorGames::GameManager::Exceptional());
  ASSERT_FALSE(lines.empty());
  // This shape is indented by two blanks, joins class and method with a dot and puts the file
  // after "in"; the log shape uses a colon and "(at".
  EXPECT_EQ(lines[0].rfind("  at VantorGames.GameManager.Exceptional () [0x0] in ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("LogTest.cpp:"), std::string::npos) << lines[0];
}

TEST(StackTrace, OddNamesStillGiveOneParsableLine) {
  struct Case { const char* demangled; const char* log; };
  // The last separator before the method becomes a colon and the others dots, while the return
  // type and a trailing const are dropped. A function outside any class is put under <Module>, and
  // an empty name becomes a question mark, so the line keeps its form.
  const Case cases[] = {
      {"VantorGames::GameManager::KillPlayer()", "VantorGames.GameManager:KillPlayer ()"},
      {"Ostrel::ToolkitLibrary::Reporter::Send(std::__cxx11::basic_string<char> const&, int) const",
       "Ostrel.ToolkitLibrary.Reporter:Send (std.__cxx11.basic_string<char> const&, int)"},
      {"void engine::Foo<int>::Bar<float>(float)", "engine.Foo<int>:Bar<float> (float)"},
      {"main", "<Module>:main ()"},
      {"(anonymous namespace)::Helper::Run()", "anonymous.Helper:Run ()"},
      {"ns::A::f()::{lambda()#1}::operator()() const", "ns.A.f().{lambda()#1}:operator() ()"},
      {"foo() [clone .cold]", "<Module>:foo ()"},
      {"", "<Module>:? ()"},
      {"0x55d0c0de", "<Module>:0x55d0c0de ()"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::FormatLogFrame(c.demangled, "", 0), c.log) << c.demangled;
    EXPECT_EQ(detail::FormatLogFrame(c.demangled, "/src/a.cpp", 7), std::string(c.log) + " (at /src/a.cpp:7)");
  }
  EXPECT_EQ(detail::FormatExceptionFrame("Game::Spawner::Tick(int)", "/src/Spawner.cpp", 42),
            "  at Game.Spawner.Tick (int) [0x0] in /src/Spawner.cpp:42");
  EXPECT_EQ(detail::FormatExceptionFrame("Game::Spawner::Tick()", "", 0),
            "  at Game.Spawner.Tick () [0x0] in <filename unknown>:0");
}

TEST(Log, ErrorEntriesCarryATraceAndLogEntriesDoNot) {
  Quiet q;
  struct Seen { std::string message, stack; LogType type; };
  std::vector<Seen> seen;
  lunder_test::TraceCapture trace;
  auto token = Debug::logMessageReceived().Add(
      [&](const std::string& m, const std::string& s, LogType t) { seen.push_back({m, s, t}); });
  Debug::Log("hello");
  Debug::LogWarning("careful");
  Debug::LogError("broken");
  // An assertion that holds makes no entry, so the five calls give four.
  Debug::Assert(true, "fine");
  Debug::Assert(false, "not fine");
  Debug::logMessageReceived().Remove(token);
  trace.Stop();
  const std::vector<std::string> traced = trace.Lines();

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].type, LogType::Log);
  EXPECT_TRUE(seen[0].stack.empty());
  EXPECT_EQ(seen[1].type, LogType::Warning);
  EXPECT_EQ(seen[2].type, LogType::Error);
  EXPECT_EQ(seen[2].message, "broken");
  // The trace starts at this test, not inside the log.
  EXPECT_NE(seen[2].stack.find("ErrorEntriesCarryATraceAndLogEntriesDoNot"), std::string::npos);
  // The first frame must be the code that logged, not the log's own functions.
  EXPECT_EQ(Lines(seen[2].stack)[0].find("engine.Debug"), std::string::npos) << seen[2].stack;
  EXPECT_EQ(seen[3].type, LogType::Assert);
  EXPECT_FALSE(seen[3].stack.empty());
  ASSERT_EQ(traced.size(), 4u);
  // The traced line carries type and message but no stack, and its clocks are zero because no
  // world exists here.
  EXPECT_EQ(traced[2], R"({"f":0,"t":0.0,"gt":0.0,"ev":"log","type":"Error","message":"broken"})");
}

TEST(Log, AnOutputTakesThePlaceOfPrintingAndTheTraceStaysAsItWas) {
  struct Seen { LogType type; std::string message, stack; };
  std::vector<Seen> seen;
  int notified = 0;
  lunder_test::TraceCapture trace;
  auto token = Debug::logMessageReceived().Add([&](const std::string&, const std::string&, LogType) { ++notified; });
  Debug::SetOutput([&](LogType t, const std::string& m, const std::string& s) { seen.push_back({t, m, s}); });
  // Printing must not be silenced in this test, or empty streams would prove nothing about the
  // output taking over.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Debug::Log("hello");
  Debug::LogError("broken");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // Null brings the default printing back and also drops the reference to the local list.
  Debug::SetOutput(nullptr);
  Debug::logMessageReceived().Remove(token);
  trace.Stop();
  const std::vector<std::string> traced = trace.Lines();

  EXPECT_EQ(out + err, "");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, LogType::Log);
  EXPECT_EQ(seen[0].message, "hello");
  EXPECT_EQ(seen[1].type, LogType::Error);
  EXPECT_NE(seen[1].stack.find("AnOutputTakesThePlaceOfPrinting"), std::string::npos) << seen[1].stack;
  // The output replaces printing alone: the notification still gets both entries, and so does the
  // trace.
  EXPECT_EQ(notified, 2);
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced[1], R"({"f":0,"t":0.0,"gt":0.0,"ev":"log","type":"Error","message":"broken"})");

  // Without an output the default printing is back.
  testing::internal::CaptureStderr();
  Debug::LogWarning("again");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: again\n");
}

TEST(Log, NotificationFromEightThreadsAtOnce) {
  Quiet q;
  constexpr int kThreads = 8, kEach = 25;
  std::mutex m;
  std::multiset<std::thread::id> byThread;
  // Atomic because it is raised before the handler takes its mutex.
  std::atomic<int> errorsWithTrace{0};
  auto token = Debug::logMessageReceived().Add([&](const std::string&, const std::string& s, LogType t) {
    if (t == LogType::Error && !s.empty()) ++errorsWithTrace;
    std::lock_guard lock(m);
    byThread.insert(std::this_thread::get_id());
  });
  // Holds all threads at the start until every one exists, so that they log at the same time.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::set<std::thread::id> ids;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      for (int k = 0; k < kEach; ++k) {
        if (k % 5 == 0) Debug::LogError("e" + std::to_string(i));
        else Debug::Log("l" + std::to_string(i));
      }
    });
  // Ids are taken before joining, since a joined thread object no longer has one.
  for (auto& t : threads) ids.insert(t.get_id());
  go = true;
  for (auto& t : threads) t.join();
  Debug::logMessageReceived().Remove(token);
  EXPECT_EQ(byThread.size(), static_cast<std::size_t>(kThreads * kEach));
  for (auto id : ids) EXPECT_EQ(byThread.count(id), static_cast<std::size_t>(kEach));  // raised on the logging thread
  // Each thread logs an error at k = 0, 5, 10, 15 and 20, five of its 25 entries, which makes 40
  // in all.
  EXPECT_EQ(errorsWithTrace.load(), kThreads * kEach / 5);
}

TEST(Log, HandlerThatLogsDoesNotDeadlockOrRecurseForever) {
  Quiet q;
  int calls = 0;
  auto token = Debug::logMessageReceived().Add([&](const std::string&, const std::string&, LogType) {
    ++calls;
    Debug::Log("again");  // would recurse without end
  });
  Debug::Log("first");
  Debug::logMessageReceived().Remove(token);
  // More than one call shows that an entry logged by a handler is still delivered; fewer than ten
  // shows that the nesting is cut off.
  EXPECT_GT(calls, 1);
  EXPECT_LT(calls, 10);
}

// An exception that is caught and handled never pays for looking its frames up; the throw
// site is still there, in both shapes, for whoever reads it.
TEST(ExceptionTest, TheThrowSiteIsLookedUpOnlyWhenRead) {
  try {
    VantorGames::Unseen::Throws();
    FAIL() << "no throw";
  } catch (const Exception& e) {
    ASSERT_NE(e.ThrowSite(), nullptr);
    // Must come before the text is read below, because that read does the lookup.
    EXPECT_EQ(e.ThrowSite()->TryLogText(), nullptr) << "looked up at the throw";
    ASSERT_TRUE(e.StackTrace());
    EXPECT_EQ(e.StackTrace()->rfind("  at VantorGames.Unseen.Throws () [0x0] in tests/engine/core/LogTest.cpp:", 0), 0u)
        << *e.StackTrace();
    ASSERT_TRUE(e.LogStackTrace());
    EXPECT_EQ(e.LogStackTrace()->rfind("VantorGames.Unseen:Throws () (at tests/engine/core/LogTest.cpp:", 0), 0u)
        << *e.LogStackTrace();
    // Given text replaces the copy's throw site, so the log shape, which needs the captured
    // frames, is absent from then on. The original is untouched.
    Exception copy = e;
    copy.SetStackTrace("  at A.B () [0x0] in a.cpp:1");
    EXPECT_EQ(*copy.StackTrace(), "  at A.B () [0x0] in a.cpp:1");
    EXPECT_FALSE(copy.LogStackTrace());
    EXPECT_EQ(copy.ThrowSite(), nullptr);
    EXPECT_EQ(e.StackTrace()->rfind("  at VantorGames.Unseen.Throws ", 0), 0u) << "the original keeps its own";
  }
}

TEST(ExceptionTest, KeepsTheThrowSiteAndLogsIt) {
  Quiet q;
  std::string stack, message;
  auto token = Debug::logMessageReceived().Add([&](const std::string& m, const std::string& s, LogType t) {
    if (t == LogType::Exception) { message = m; stack = s; }
  });
  try {
    VantorGames::GameManager::Fail();
    FAIL() << "no throw";
  } catch (const Exception& e) {
    EXPECT_EQ(e.TypeName(), "InvalidOperationException");
    EXPECT_EQ(e.FullTypeName(), "System.InvalidOperationException");
    ASSERT_TRUE(e.StackTrace());
    EXPECT_EQ(e.StackTrace()->rfind("  at VantorGames.GameManager.Fail () [0x0] in ", 0), 0u) << *e.StackTrace();
    // Logged from the catch block, yet the entry's stack must begin at Fail, where the exception
    // was thrown.
    Debug::LogException(e);
  }
  Debug::logMessageReceived().Remove(token);
  EXPECT_EQ(message, "InvalidOperationException: no player");
  EXPECT_EQ(stack.rfind("VantorGames.GameManager:Fail () (at ", 0), 0u) << stack;

  Exception never("plain");
  EXPECT_FALSE(never.StackTrace());  // absent when never thrown
  // Copied into a plain Exception, it still reports ArgumentException below, so the type name is
  // kept as data and survives the loss of the derived class.
  auto inner = std::make_shared<Exception>(ArgumentException("bad"));
  Exception outer("wrapped", inner);
  (*outer.Data())["k"] = "v";
  // Copies share the data map, so a value added through one shows in the others.
  Exception copy = outer;
  EXPECT_EQ((*copy.Data())["k"], "v");
  EXPECT_EQ(copy.Data(), outer.Data());  // one map for every copy
  EXPECT_EQ(copy.InnerException()->TypeName(), "ArgumentException");
}

}  // namespace
