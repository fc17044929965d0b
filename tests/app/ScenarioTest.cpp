// Every tests/scenarios/<name>.script runs through lunder headless, and its trace must hold
// the lines of <name>.expected in order. New scenario files are picked up at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Process.h"
#include "TraceMatch.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Turns each script in this folder into a test of its own: the names are listed, handed to the
// parameterised Scenario suite, and each run's trace is matched against the expected file of the
// same name. The tests after it check the matcher itself on small traces written in place, since a
// matcher that was too lenient would let every scenario pass. They fix how fields compare, how
// order is kept and what a line marked with ! forbids.
fs::path ScenarioDir() { return fs::path(LUNDER_SOURCE_DIR) / "tests" / "scenarios"; }

std::vector<std::string> ListScenarios() {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception while tests
  // are being registered.
  for (const auto& entry : fs::directory_iterator(ScenarioDir(), ec))
    if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
  // Directory order is unspecified; sorting keeps the order of the tests the same everywhere.
  std::sort(names.begin(), names.end());
  return names;
}

class Scenario : public testing::TestWithParam<std::string> {};

TEST_P(Scenario, TraceHoldsTheExpectedLines) {
  const std::string name = GetParam();
  const fs::path script = ScenarioDir() / (name + ".script");
  const fs::path expectedFile = ScenarioDir() / (name + ".expected");
  ASSERT_TRUE(fs::exists(expectedFile)) << "no " << expectedFile << " beside the script";
  const std::vector<ExpectedLine> expected = ReadExpected(ReadText(expectedFile));
  // An empty list would match any trace, so a scenario without expectations fails instead of
  // passing unnoticed.
  ASSERT_FALSE(expected.empty()) << expectedFile << " lists no lines";

  std::vector<std::string> argv{LunderExe(), "--headless", "--script", script.string(), "--trace", "-",
                                "--data-dir", FreshDir("scenario-" + name)};
  // <name>.args: extra flags for this scenario, whitespace-separated.
  bool seeded = false;
  if (fs::path argsFile = ScenarioDir() / (name + ".args"); fs::exists(argsFile)) {
    std::istringstream words(ReadText(argsFile));
    // Splitting knows no quotes, so a value in this file cannot contain a space.
    for (std::string w; words >> w;) {
      seeded = seeded || w == "--seed";
      argv.push_back(w);
    }
  }
  // Without a seed of its own a scenario gets 1, so its trace can be repeated from run to run.
  if (!seeded) argv.insert(argv.end(), {"--seed", "1"});

  ProcessResult run = RunProcess(argv);
  ASSERT_FALSE(run.timedOut) << name << " did not finish";
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The trace shares standard output with other prints, which ReadTrace leaves out.
  const std::string mismatch = MatchInOrder(expected, ReadTrace(run.out));
  EXPECT_TRUE(mismatch.empty()) << name << ": " << mismatch << "\nstderr:\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Scenario, testing::ValuesIn(ListScenarios()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // main-menu becomes main_menu. Two scenarios that differ only in such
                           // characters would end up with the same name, which GoogleTest rejects.
                           std::string id = info.param;
                           for (char& c : id)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return id;
                         });
// Without this, GoogleTest reports a failure when the folder gives no scenarios.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Scenario);

TEST(TraceMatch, ComparesListedKeysOnlyWithOneFrameOfSlackOnTime) {
  using nlohmann::json;
  const json actual = json::parse(
      R"({"f":300,"t":5.0,"gt":4.9,"ev":"window","op":"open","name":"MainMenu","fields":{"api_key":"***","platform":"Linux"}})");
  struct Case {
    const char* expected;
    bool matches;
  };
  // A frame is 1/60 s, about 0.0167: 5.016 is 0.016 away from 5.0 and passes, 5.02 is 0.02 away
  // and does not. The slack holds for t and gt only.
  const Case cases[] = {
      {R"({"ev":"window","name":"MainMenu"})", true},
      {R"({"ev":"window","op":"open","name":"MainMenu","t":5.0})", true},
      {R"({"t":5.016})", true},            // within a frame
      {R"({"t":4.99,"gt":4.91})", true},
      {R"({"t":5.02})", false},            // more than a frame late
      {R"({"ev":"window","name":"Options"})", false},
      {R"({"ev":"window","result":"ok"})", false},  // a key the line lacks
      {R"({"f":301})", false},             // frames are exact
      {R"({"f":"300"})", false},           // and typed
      {R"({"fields":{"api_key":"***"}})", true},
      {R"({"fields":{"api_key":"secret"}})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldsMatch(json::parse(c.expected), actual), c.matches) << c.expected;
}

TEST(TraceMatch, FindsLinesInOrderAndReportsTheFirstMissing) {
  using nlohmann::json;
  const std::vector<json> trace = ReadTrace(
      "autoplay: run 1, 3 loops\n"
      R"({"f":0,"ev":"log","message":"a"})" "\n"
      R"({"f":1,"ev":"cue","name":"Jump"})" "\n"
      R"({"f":2,"ev":"log","message":"b"})" "\n");
  // Four lines went in; the autoplay line is not JSON and is dropped.
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(MatchInOrder(ReadExpected("# comment\n{\"message\":\"a\"}\n\n{\"message\":\"b\"}\n"), trace), "");
  // Jump does occur, but in frame 1, before the b of frame 2. The search goes on from the last
  // match and never back, so the second expectation is missing.
  const std::string why = MatchInOrder(ReadExpected("{\"message\":\"b\"}\n{\"name\":\"Jump\"}\n"), trace);
  EXPECT_NE(why.find("expected line 2 not found"), std::string::npos) << why;
  // A broken expectation throws, because skipping it would quietly weaken the scenario.
  EXPECT_THROW(ReadExpected("{\"ev\":\n"), std::runtime_error);
}

TEST(TraceMatch, AnAbsentLineMustNotOccurBetweenItsNeighbours) {
  using nlohmann::json;
  const std::vector<json> trace = ReadTrace(
      R"({"f":0,"ev":"log","message":"a"})" "\n"
      R"({"f":1,"ev":"cue","name":"crash"})" "\n"
      R"({"f":2,"ev":"log","message":"b"})" "\n"
      R"({"f":3,"ev":"cue","name":"Jump"})" "\n");
  struct Case {
    const char* expected;
    bool matches;
  };
  // The crash lies between a and b, so forbidding it there fails, while between b and Jump there
  // is nothing and the same ban passes. A space before the ! is allowed.
  const Case cases[] = {
      {"{\"message\":\"a\"}\n!{\"name\":\"crash\"}\n{\"message\":\"b\"}\n", false},
      {"{\"message\":\"b\"}\n!{\"name\":\"crash\"}\n{\"name\":\"Jump\"}\n", true},
      {" !{\"name\":\"Jump\"}\n{\"message\":\"b\"}\n", true},   // first: from the start of the trace
      {"!{\"name\":\"crash\"}\n{\"message\":\"b\"}\n", false},
      {"{\"message\":\"b\"}\n!{\"name\":\"Jump\"}\n", false},   // last: to the end of the trace
      {"{\"name\":\"Jump\"}\n!{\"name\":\"crash\"}\n", true},
  };
  for (const Case& c : cases) {
    const std::string why = MatchInOrder(ReadExpected(c.expected), trace);
    EXPECT_EQ(why.empty(), c.matches) << c.expected << why;
  }
  const std::string why = MatchInOrder(ReadExpected("{\"message\":\"a\"}\n!{\"name\":\"crash\"}\n{\"message\":\"b\"}\n"), trace);
  EXPECT_NE(why.find("expected line 2 must not occur there"), std::string::npos) << why;
}

}  // namespace
}  // namespace apptest
