// The built lunder executable end to end: a tiny script's trace, and every way a run is
// refused with exit code 2 and a message naming the cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Process.h"
#include "TraceMatch.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The tests here drive the real executable from outside: they make a fresh folder, write input
// files into it with this helper, start the program through RunProcess, and judge the exit code,
// both output streams and the files left behind. WriteFile returns the path, so a call can stand
// inside an argument list. Its stream is a temporary that is flushed and closed at the end of the
// statement, so the text is on disk before the child starts. Refusals are kept in tables of flags,
// exit code and message, while traces are parsed line by line as JSON.
std::string WriteFile(const std::string& dir, const std::string& name, const std::string& text) {
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(Lunder, TinyScriptWritesItsTraceToAFile) {
  const std::string dir = FreshDir("tiny");
  const std::string script = WriteFile(dir, "tiny.script",
                                       "# two frames, a tap, half a second\n"
                                       "frames 2\n"
                                       "tap\n"
                                       "wait 0.5\n"
                                       "quit\n"
                                       "frames 100\n");
  const std::string trace = dir + "/trace.jsonl";
  // Neither data nor nested exists yet, so the check after the run shows that the program creates
  // the parents of its data folder too.
  ProcessResult r = RunProcess({LunderExe(), "--headless", "--script", script, "--trace", trace, "--data-dir",
                                dir + "/data/nested", "--seed", "7"});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(dir + "/data/nested"));

  const std::string text = ReadText(trace);
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The ordered type keeps keys as they stand in the text, where plain json would sort them and
    // hide a wrong order. With exceptions off, a broken line parses to a discarded value, which is
    // not an object and so fails the next check.
    auto j = nlohmann::ordered_json::parse(line, nullptr, false);
    ASSERT_TRUE(j.is_object()) << "not a JSON line: " << line;
    // Every line leads with f, t, gt and ev, in that order.
    std::vector<std::string> keys;
    // Collecting stops after four keys, so later ones are free to vary. An object with fewer keys
    // gives a shorter list and fails the comparison.
    for (auto it = j.begin(); it != j.end() && keys.size() < 4; ++it) keys.push_back(it.key());
    ASSERT_EQ(keys, (std::vector<std::string>{"f", "t", "gt", "ev"})) << line;
    // Parsed a second time into plain json, the type that MatchInOrder takes.
    lines.push_back(json::parse(line));
  }

  // Frames last 1/60 s, which fixes the numbers: two frames from frame 0 put the tap at 2, the tap
  // takes one, and 0.5 s is 30 frames, so quit comes at frame 33, and 33/60 is 0.55 s.
  const std::vector<ExpectedLine> expected = ReadExpected(
      R"({"f":0,"ev":"log","type":"Log","message":"Lunder 1.0.0: headless, scene game, seed 7"})" "\n"
      R"({"f":0,"t":0,"ev":"script","line":2,"command":"frames 2"})" "\n"
      R"({"f":2,"ev":"script","line":3,"command":"tap"})" "\n"
      R"({"f":3,"ev":"script","line":4,"command":"wait 0.5"})" "\n"
      R"({"f":33,"t":0.55,"ev":"script","line":5,"command":"quit"})" "\n");
  EXPECT_EQ(MatchInOrder(expected, lines), "") << text;
  // MatchInOrder passes over lines it was not asked about, so a command run after quit needs its
  // own search. Lines without a command key yield an empty string here and pass.
  for (const json& j : lines) EXPECT_NE(j.value("command", ""), "frames 100") << "ran past quit";
}

TEST(Lunder, RefusesBadRunsWithExitCode2) {
  const std::string dir = FreshDir("refusals");
  struct Case {
    const char* name;
    const char* script;           // null: no script
    std::vector<std::string> flags;
    const char* message;          // expected in standard error
  };
  const Case cases[] = {
      {"unknown-flag", nullptr, {"--bogus"}, "--bogus"},
      {"bad-scene", nullptr, {"--scene", "moon"}, "--scene"},
      {"missing-script", nullptr, {"--script", dir + "/none.script"}, "none.script"},
      {"malformed", "wait 1\n\nfly away\n", {}, "bad.script: line 3: unknown command 'fly'"},
      {"bad-number", "frames lots\n", {}, "line 1: frames: 'lots' is not a number of frames"},
      {"no-button", "frames 1\nclick Nothing_Here_OnClick\n", {}, "line 2: click: "},
      {"no-toggle", "toggle Nothing_Here off\n", {}, "line 1: toggle: "},
      {"until-timeout", "until window NeverOpens 0.25\n", {}, "line 1: until: no 'window' for 'NeverOpens' event within 0.25 s"},
      {"unwritable-trace", "quit\n", {"--trace", dir + "/no/such/folder/trace"}, "cannot write the trace"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{LunderExe(), "--headless", "--data-dir", dir + "/data"};
    // The same file is overwritten for each case that has a script. A null one leaves --script
    // off, so that the case's own flags can name a script or do without.
    if (c.script) argv.insert(argv.end(), {"--script", WriteFile(dir, "bad.script", c.script)});
    argv.insert(argv.end(), c.flags.begin(), c.flags.end());
    ProcessResult r = RunProcess(argv);
    EXPECT_FALSE(r.timedOut) << c.name;
    EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.err;
    // A substring is enough, because log entries may be printed around the message.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
}

// Lines lunder itself wrote to standard error (log entries are printed there too).
std::vector<std::string> OwnLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  // Searching backwards from position 0 can match only at the start of the line, so a log entry
  // that mentions the prefix further on is not counted.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("lunder: ", 0) == 0) lines.push_back(line);
  return lines;
}

TEST(Lunder, RefusesEmptyValuesUnboundedInputsAndALostTrace) {
  const std::string dir = FreshDir("inputs");
  const std::string data = dir + "/data";
  const std::string quit = WriteFile(dir, "quit.script", "frames 2\nquit\n");
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    int exitCode;
    const char* message;  // lunder's one line on standard error
    // The default lets the table leave this out; only the closed-stdout row sets it.
    bool closedStandardOutput = false;
  };
  // Reading /dev/zero never reaches an end, so those runs can finish only if the program bounds
  // its input. /dev/full opens normally but fails writes with "No space left on device", so the
  // loss shows up only once the trace is written. Refused input gives exit code 2, a trace lost on
  // the way out gives 1.
  const Case cases[] = {
      {"empty-data-dir", {"--data-dir", "", "--script", quit}, 2, "--data-dir"},
      {"empty-trace", {"--data-dir", data, "--trace", "", "--script", quit}, 2, "--trace"},
      {"endless-script", {"--data-dir", data, "--script", "/dev/zero"}, 2, "/dev/zero: larger than 16 MiB"},
      {"endless-settings", {"--data-dir", data, "--settings", "/dev/zero", "--script", quit}, 2,
       "cannot use the toolkit settings /dev/zero"},
      {"full-device", {"--data-dir", data, "--trace", "/dev/full", "--script", quit}, 1,
       "cannot write the trace to /dev/full: No space left on device"},
      {"closed-stdout", {"--data-dir", data, "--trace", "-", "--script", quit}, 1,
       "cannot write the trace to standard output", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{LunderExe(), "--headless"};
    argv.insert(argv.end(), c.flags.begin(), c.flags.end());
    // An input read without a bound would show as a timeout after 60 seconds, half the usual
    // deadline.
    ProcessResult r = RunProcess(argv, 60, c.closedStandardOutput);
    ASSERT_FALSE(r.timedOut) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
    const std::vector<std::string> own = OwnLines(r.err);
    // Exactly one line is the rule: a second message about the same cause fails the case. The
    // assertion also guards the access to own[0] below.
    ASSERT_EQ(own.size(), 1u) << c.name << "\n" << r.err;
    EXPECT_NE(own[0].find(c.message), std::string::npos) << c.name << ": " << own[0];
  }
}

TEST(Lunder, ARefusedSettingsFileIsNamedByPositionNeverQuoted) {
  const std::string dir = FreshDir("settings-secret");
  // A recognisable value to look for afterwards. Both texts place it right where the JSON breaks,
  // the spot a parser's message would be most likely to quote.
  const std::string secret = "K3Y-a91f-SECRET";
  // A stray escape inside the key's text, and the key's text never closed.
  for (const std::string& text :
       {"{\n  \"_applicationSettings\": {\"_apiKey\": \"" + secret + "\\q\"}\n}\n",
        "{\"_applicationSettings\": {\"_apiKey\": \"" + secret}) {
    // Both rounds write to the same path, so the second text replaces the first.
    const std::string settings = WriteFile(dir, "settings.json", text);
    const std::string trace = dir + "/trace.jsonl";
    ProcessResult r = RunProcess({LunderExe(), "--headless", "--data-dir", dir + "/data", "--settings", settings,
                                  "--trace", trace, "--frames", "1"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    // The message still has to help the user find the mistake, so it must give a line and a
    // column.
    EXPECT_NE(r.err.find("line "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("column "), std::string::npos) << r.err;
    // Searching for one fragment also catches a message that quotes only a part of the value
    // containing it. The trace may not exist after a refusal; ReadText then returns an empty
    // string, which passes.
    for (const std::string& where : {r.out, r.err, ReadText(trace)})
      EXPECT_EQ(where.find("SECRET"), std::string::npos) << where;
  }
}

TEST(Lunder, TakesEverySeedItPrints) {
  const std::string dir = FreshDir("seed");
  // This seed is 2^64 - 1, the largest unsigned 64-bit value. Reading it through a signed type
  // would refuse or change it, and the seed printed in the start line could then not be given back
  // to repeat the run.
  ProcessResult r = RunProcess({LunderExe(), "--headless", "--data-dir", dir, "--frames", "1", "--seed",
                                "18446744073709551615", "--trace", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("seed 18446744073709551615"), std::string::npos) << r.out;
}

TEST(Lunder, HelpExitsZeroAndTraceToStandardOutputStaysParseable) {
  // Help needs no data folder, script or mode; it prints and ends.
  ProcessResult help = RunProcess({LunderExe(), "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--autoplay"), std::string::npos) << help.out;

  // With the trace on standard output, log entries go only to the trace.
  const std::string dir = FreshDir("stdout");
  // The script would wait 10 s, which is 600 frames, so the limit of 3 frames ends the run in the
  // middle of the wait. That still counts as success.
  ProcessResult r = RunProcess({LunderExe(), "--headless", "--trace", "-", "--frames", "3", "--data-dir", dir,
                                "--script", WriteFile(dir, "s.script", "wait 10\n")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream in(r.out);
  int count = 0;
  // The count goes up once for each line read, and every one must parse, so a single stray print
  // on standard output fails the test.
  for (std::string line; std::getline(in, line); ++count)
    EXPECT_TRUE(json::parse(line, nullptr, false).is_object()) << line;
  EXPECT_GE(count, 2);  // the start line and the script's wait
}

TEST(Lunder, AutoplayPrintsItsRunsAndEnds) {
  const std::string dir = FreshDir("autoplay");
  // The script ends at once but the run goes on until the bot is done; with its jumping
  // off the run is short.
  ProcessResult r = RunProcess({LunderExe(), "--headless", "--autoplay", "1", "--seed", "1", "--data-dir", dir,
                                "--script", WriteFile(dir, "s.script", "bot off\n")});
  ASSERT_FALSE(r.timedOut);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The bot's own lines (one a run and a total) follow the start line.
  std::istringstream in(r.out);
  // Counts what is neither blank nor the start line. One run gives its own line and the total,
  // hence at least 2.
  int lines = 0;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.rfind("Lunder ", 0) != 0) ++lines;
  EXPECT_GE(lines, 2) << r.out;
}

// Without the configuration server a player sees one plain line; the log file in the data
// folder has the whole entry, and --verbose puts its stack trace on the terminal as well.
TEST(Lunder, AStartWithoutTheConfigurationServerSaysOneLineAndLogsTheRest) {
  const std::string dir = FreshDir("no-server");
  // Starts from the real settings and changes only the server address, so the rest of the file
  // stays acceptable and the failed connection is the only difference.
  nlohmann::json settings = nlohmann::json::parse(ReadText(std::string(LUNDER_ASSET_DIR) + "/ToolkitLibrarySettings.json"));
  settings["_initialiserSettings"]["_serverURL"] = "http://127.0.0.1:9/initialiser/initGame";  // refused at once
  const std::string settingsFile = WriteFile(dir, "settings.json", settings.dump());
  // Both runs share this folder on purpose: the second has to find the first one's log there to
  // set it aside.
  const std::string data = dir + "/data";
  auto run = [&](bool verbose) {
    // No script is given, so the frame limit is what ends the run. 120 frames are 2 s of game
    // time, in which the failed request has to be reported.
    std::vector<std::string> argv{LunderExe(), "--headless", "--frames", "120", "--seed", "1", "--settings", settingsFile,
                                  "--data-dir", data};
    if (verbose) argv.push_back("--verbose");
    return RunProcess(argv);
  };

  ProcessResult quiet = run(false);
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  // The whole stream is compared, not searched, so one extra line fails. The path is expected in
  // absolute form, whatever form the data folder was given in.
  EXPECT_EQ(quiet.err, "lunder: the configuration server was not reached; the game goes on without it (details in " +
                           fs::absolute(data + "/lunder.log").string() + ")\n");
  EXPECT_EQ(quiet.out, "") << "log entries are not printed";
  // Has to be read before the second run, which starts a new lunder.log; the copy is compared with
  // lunder.log.1 at the end.
  const std::string log = ReadText(data + "/lunder.log");
  EXPECT_NE(log.find("Log: Lunder 1.0.0: headless, scene game, seed 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Error: [Initialiser] "), std::string::npos) << log;
  // In the file the stack trace is indented by four spaces under its entry; on the terminal it
  // starts at the margin, as the verbose check below expects.
  EXPECT_NE(log.find("\n    Ostrel.ToolkitLibrary.InitialiserService:"), std::string::npos) << "no stack trace: " << log;

  ProcessResult verbose = run(true);
  ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
  // With --verbose the stream must begin with the log entry itself, so the plain line cannot come
  // before it.
  EXPECT_EQ(verbose.err.rfind("Error: [Initialiser] ", 0), 0u) << verbose.err;
  EXPECT_NE(verbose.err.find("\nOstrel.ToolkitLibrary.InitialiserService:"), std::string::npos) << verbose.err;
  EXPECT_EQ(ReadText(data + "/lunder.log.1"), log) << "the first run's log is kept beside the second's";
}

}  // namespace
}  // namespace apptest
