// The game's start-up against its two web services, end to end: the real lunder-devserver
// running and then stopped, a server that accepts and never answers, and every error report
// the devserver keeps read back against the report document's shape.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "GameRun.h"
#include "DevServerProcess.h"
#include "support/LoopbackServer.h"

namespace apptest {
namespace {

using lunder_test::RefusingPort;
using lunder_test::SilentServer;
using nlohmann::json;
using nlohmann::ordered_json;

// Distinctive text, so that the last test can search whole files for it without chance matches.
constexpr const char* kApiKey = "integration-key-5d0c9e";
constexpr const char* kInitPath = "/initialiser/initGame";
constexpr const char* kReportPath = "/reporter/reportError";
constexpr double kInitialiserDeadline = 10;  // seconds a configuration request may take
constexpr const char* kMenuScript = "until window MainMenu 40\nquit\n";

// Reads the file as raw bytes; one that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// rfind with position 0 tries the prefix at the start only, and a value that is not a string gives
// false instead of throwing.
bool StartsWith(const json& text, const std::string& prefix) {
  return text.is_string() && text.get<std::string>().rfind(prefix, 0) == 0;
}

// ---------------------------------------------------------------------------------------
// The report document's shape: every key present, in wire order, each of its kind.
// ---------------------------------------------------------------------------------------
class ShapeCheck {
 public:
  // Findings are gathered here rather than asserted one by one, so a single bad report shows its
  // faults together, each with its path and the offending value.
  std::vector<std::string> problems;

  // Keys() must pass before any field is read: the document is const, and indexing a const object
  // by a missing key is undefined. A failed key check therefore ends the inspection of that
  // object.
  void Report(const ordered_json& r) {
    if (!Keys(r, "report", {"OccurredOn", "Details"})) return;
    // The fraction is optional, has one to seven digits and may not end in zero: "05Z", "05.5Z"
    // and "05.1234567Z" fit, "05.50Z" does not.
    static const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{0,6}[1-9])?Z)");
    if (!r["OccurredOn"].is_string() || !std::regex_match(r["OccurredOn"].get<std::string>(), iso))
      Fail("OccurredOn", r["OccurredOn"]);
    const ordered_json& d = r["Details"];
    if (!Keys(d, "Details", {"MachineName", "Version", "BundleIdentifier", "Error", "Environment", "Tags",
                             "CustomData", "User", "StackTrace"}))
      return;
    Kind(d, "Details", "MachineName", {json::value_t::string, json::value_t::null});
    if (!d["Version"].is_string() || d["Version"].get<std::string>().empty()) Fail("Details.Version", d["Version"]);
    Kind(d, "Details", "BundleIdentifier", {json::value_t::string});
    // The service never sets a user; the game passes no tags or custom data.
    for (const char* k : {"Tags", "CustomData", "User"})
      if (!d[k].is_null()) Fail(std::string("Details.") + k, d[k]);
    Kind(d, "Details", "StackTrace", {json::value_t::string, json::value_t::null});
    if (d["Error"].is_object()) Error(d["Error"], "Details.Error");
    else Fail("Details.Error (every report the game sends has one)", d["Error"]);
    if (d["Environment"].is_object()) Environment(d["Environment"]);
    else Fail("Details.Environment", d["Environment"]);
  }

 private:
  void Fail(const std::string& where, const ordered_json& value) { problems.push_back(where + ": " + value.dump()); }

  // Compares the whole key list, so a missing, extra or reordered key fails alike. This works only
  // because ordered_json keeps keys as they were read, where plain json would sort them. A value
  // that is not an object has an empty list and fails too.
  bool Keys(const ordered_json& o, const std::string& where, const std::vector<std::string>& keys) {
    std::vector<std::string> actual;
    if (o.is_object())
      for (auto it = o.begin(); it != o.end(); ++it) actual.push_back(it.key());
    if (actual == keys) return true;
    std::string want;
    for (const std::string& k : keys) want += k + " ";
    Fail(where + " keys (want " + want + ")", o);
    return false;
  }

  // Passes when the value has one of the given kinds; listing null beside string is how a caller
  // marks a field that may be empty. The key must exist, which the callers' Keys() checks ensure.
  void Kind(const ordered_json& o, const std::string& where, const char* key, std::initializer_list<json::value_t> kinds) {
    json::value_t t = o[key].type();
    // A whole number fits the signed kind whichever way the parser stored it.
    if (t == json::value_t::number_unsigned) t = json::value_t::number_integer;
    for (json::value_t k : kinds)
      if (t == k) return;
    Fail(where + "." + key, o[key]);
  }

  // Calls itself for a nested cause and extends the path on the way down, so a problem two levels
  // deep is listed under "Details.Error.InnerError.InnerError". A null InnerError ends the chain.
  void Error(const ordered_json& e, const std::string& where) {
    if (!Keys(e, where, {"InnerError", "Data", "ClassName", "Message", "StackTrace"})) return;
    if (e["InnerError"].is_object()) Error(e["InnerError"], where + ".InnerError");
    else if (!e["InnerError"].is_null()) Fail(where + ".InnerError", e["InnerError"]);
    Kind(e, where, "Data", {json::value_t::object, json::value_t::null});
    Kind(e, where, "ClassName", {json::value_t::string, json::value_t::null});
    Kind(e, where, "Message", {json::value_t::string});
    if (!e["StackTrace"].is_array()) return Fail(where + ".StackTrace", e["StackTrace"]);
    for (std::size_t i = 0; i < e["StackTrace"].size(); ++i) {
      const ordered_json& line = e["StackTrace"][i];
      const std::string at = where + ".StackTrace[" + std::to_string(i) + "]";
      // A malformed entry is recorded and passed over, so the entries after it are still checked.
      if (!Keys(line, at, {"LineNumber", "ClassName", "FileName", "MethodName"})) continue;
      Kind(line, at, "LineNumber", {json::value_t::number_integer});
      for (const char* k : {"ClassName", "FileName", "MethodName"})
        Kind(line, at, k, {json::value_t::string, json::value_t::null});
    }
  }

  void Environment(const ordered_json& env) {
    const std::string w = "Environment";
    if (!Keys(env, w, {"ResolutionWidth", "ResolutionHeight", "RefreshRate", "ShowCursor", "FullScreen", "Orientation",
                       "ProcessorCount", "Cpu", "OsVersion", "DeviceModel", "DeviceType", "SystemMemorySize",
                       "Platform", "SupportsVibration", "UtcOffset", "Locale", "LoadedLevels"}))
      return;
    for (const char* k : {"ResolutionWidth", "ResolutionHeight", "ProcessorCount", "SystemMemorySize"})
      Kind(env, w, k, {json::value_t::number_integer});
    // Doubles keep their ".0" when integral, so they read back as floating-point numbers.
    for (const char* k : {"RefreshRate", "UtcOffset"}) Kind(env, w, k, {json::value_t::number_float});
    for (const char* k : {"ShowCursor", "FullScreen", "SupportsVibration"}) Kind(env, w, k, {json::value_t::boolean});
    for (const char* k : {"Cpu", "OsVersion", "DeviceModel"}) Kind(env, w, k, {json::value_t::string});
    // Accepted only as null, unlike the device fields above, which must be strings.
    if (!env["DeviceType"].is_null()) Fail("Environment.DeviceType", env["DeviceType"]);
    if (env["Platform"] != "Google") Fail("Environment.Platform", env["Platform"]);
    static const std::set<std::string> orientations{"Portrait", "PortraitUpsideDown", "LandscapeLeft",
                                                    "LandscapeRight", "AutoRotation", "Unknown"};
    if (!env["Orientation"].is_string() || !orientations.count(env["Orientation"].get<std::string>()))
      Fail("Environment.Orientation", env["Orientation"]);
    // Exact, case-sensitive names; "Unknown" is the accepted value when no language fits, so an
    // empty string or a code such as "en" is a problem.
    static const std::set<std::string> locales{
        "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "Czech", "Danish",
        "Dutch", "English", "Estonian", "Faroese", "Finnish", "French", "German", "Greek", "Hebrew", "Hungarian",
        "Icelandic", "Indonesian", "Italian", "Japanese", "Korean", "Latvian", "Lithuanian", "Norwegian", "Polish",
        "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak", "Slovenian", "Spanish", "Swedish", "Thai",
        "Turkish", "Ukrainian", "Vietnamese", "ChineseSimplified", "ChineseTraditional", "Hindi", "Unknown"};
    if (!env["Locale"].is_string() || !locales.count(env["Locale"].get<std::string>()))
      Fail("Environment.Locale", env["Locale"]);
    const ordered_json& levels = env["LoadedLevels"];
    // At least one level is required, which also lets the report test read element 0.
    if (!levels.is_array() || levels.empty()) return Fail("Environment.LoadedLevels", levels);
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const std::string at = "Environment.LoadedLevels[" + std::to_string(i) + "]";
      if (!Keys(levels[i], at, {"Name", "Index", "IsValid"})) continue;
      Kind(levels[i], at, "Name", {json::value_t::string});
      Kind(levels[i], at, "IsValid", {json::value_t::boolean});
      // The index must equal the position in the array: the first entry says 0, the second 1. JSON
      // numbers compare by value, so signed or unsigned storage makes no difference.
      if (levels[i]["Index"] != i) Fail(at + ".Index", levels[i]["Index"]);
    }
  }
};

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

TEST(WebServicesStartUp, ReachesTheMenuWithTheDevserverRunningAndAfterItStopped) {
  const std::string dir = FreshDir("web-running");
  // Both runs share this data folder, so the second starts with what the first stored. Their
  // scripts and traces go to separate folders and do not overwrite each other.
  const std::string data = dir + "/data";
  DevServerProcess server(dir);
  // Only a build without the devserver skips the test; any other failure to start falls through to
  // the assertion and fails it.
  if (server.port() == 0 && server.Problem() == "lunder-devserver is not in this build") GTEST_SKIP() << server.Problem();
  ASSERT_GT(server.port(), 0) << server.Problem();
  const std::string settings = WriteSettingsForPort(dir, server.port(), kApiKey);

  // Running: the configuration arrives and is stored; nothing goes wrong.
  const GameRun up = RunGame(FreshDir("web-running-up"), data, kMenuScript, {"--settings", settings});
  ASSERT_EQ(up.process.exitCode, 0) << up.Describe();
  ASSERT_GT(up.MenuAt(), 0) << up.Describe();
  // The data folder is new, so the request gives version "0". The trace shows the key masked as
  // "***".
  EXPECT_EQ(up.Count({{"ev", "http"},
                      {"url", server.Url(kInitPath)},
                      {"fields", {{"api_key", "***"}, {"platform", "Google"}, {"last_version", "0"}}}}),
            1u)
      << up.Describe();
  const json stored = up.First({{"ev", "pref"}, {"key", "ConfigurationSettingsPref"}});
  ASSERT_TRUE(stored.is_object()) << "the configuration was not stored\n" << up.Describe();
  // Both sides are parsed before comparing, so key order and spacing in the stored text do not
  // matter.
  EXPECT_EQ(json::parse(stored["value"].get<std::string>()),
            json::parse(R"({"version":"1.0.0","download_url":"","config_version":1,"ad_time":30})"));
  // The streamed message is evaluated only when the expectation fails, and then the list is not
  // empty, so front() is valid.
  EXPECT_TRUE(up.Errors().empty()) << up.Errors().front().dump();
  EXPECT_NE(server.Output().find("POST /initialiser/initGame 200 platform=Google last_version=0"), std::string::npos)
      << server.Output();

  // Stopped: nothing listens on its port any more (held, so nothing else takes it).
  const int port = server.port();
  // The port has to be free before the next line can take it. Stop() leaves port_ alone, so
  // server.Url() still builds the old addresses for the checks below.
  EXPECT_TRUE(server.Stop()) << "lunder-devserver did not end cleanly on SIGTERM";
  RefusingPort hold(port);
  ASSERT_EQ(hold.port(), port) << "port " << port << " was taken by another program";
  const GameRun down = RunGame(FreshDir("web-running-down"), data, kMenuScript, {"--settings", settings});
  ASSERT_EQ(down.process.exitCode, 0) << down.Describe();
  ASSERT_GT(down.MenuAt(), 0) << down.Describe();
  // Measured against the first run rather than a fixed time, so a slow machine shifts both sides:
  // a menu at 6 s with the server up allows 7 s without it.
  EXPECT_LE(down.MenuAt(), up.MenuAt() + 1.0) << "a refused connection must not hold the start-up";
  // The request names the configuration the first run stored, which stays as it was.
  EXPECT_EQ(down.Count({{"ev", "http"}, {"url", server.Url(kInitPath)}, {"fields", {{"last_version", "1"}}}}), 1u)
      << down.Describe();
  // No write at all is expected, which shows that the failed request left the stored configuration
  // alone.
  EXPECT_EQ(down.Count({{"ev", "pref"}, {"key", "ConfigurationSettingsPref"}}), 0u);
  const std::vector<json> errors = down.Errors();
  ASSERT_EQ(errors.size(), 1u) << down.Describe();
  EXPECT_TRUE(StartsWith(errors[0]["message"], "[Initialiser] ")) << errors[0].dump();
  // Its report is offered to the stopped server and lost there without a trace of harm.
  EXPECT_EQ(down.Count({{"ev", "http"}, {"url", server.Url(kReportPath)}}), 1u) << down.Describe();
}

TEST(WebServicesStartUp, ReachesTheMenuWhenTheServerAcceptsAndNeverAnswers) {
  const std::string dir = FreshDir("web-silent");
  SilentServer server;
  ASSERT_GT(server.port(), 0);
  const std::string settings = WriteSettingsForPort(dir, server.port(), kApiKey);

  // The 60 s limit leaves ample room over the 10 s request deadline, so reaching it means the
  // start-up hung.
  const GameRun run = RunGame(dir, dir + "/data", kMenuScript, {"--settings", settings}, 60);
  ASSERT_FALSE(run.process.timedOut) << "the start-up waited for ever\n" << run.Describe();
  ASSERT_EQ(run.process.exitCode, 0) << run.Describe();
  EXPECT_GE(server.Accepted(), 1) << "the request never reached the server";

  // The configuration request gives up at its deadline; the intro and the menu follow.
  const std::vector<json> errors = run.Errors();
  ASSERT_EQ(errors.size(), 1u) << run.Describe();
  EXPECT_TRUE(StartsWith(errors[0]["message"], "[Initialiser] ")) << errors[0].dump();
  // The moment the error was logged stands for the moment the request gave up; with a deadline of
  // 10 s it has to lie between 9.5 and 12 s.
  const double gaveUp = errors[0]["t"].get<double>();
  EXPECT_GE(gaveUp, kInitialiserDeadline - 0.5);
  EXPECT_LE(gaveUp, kInitialiserDeadline + 2.0);
  ASSERT_GT(run.MenuAt(), 0) << run.Describe();
  // Measured from the give-up, not from the program's start, so the wait for the server cannot
  // count towards the intro: giving up at 10 s puts the menu between 14.5 and 15.5 s.
  EXPECT_GE(run.MenuAt() - gaveUp, 4.5) << "the intro was cut short";
  EXPECT_LE(run.MenuAt() - gaveUp, 5.5);
  // The trace has its own clock, so real time is bounded as well, here below 25 s.
  EXPECT_LT(run.wallSeconds, kInitialiserDeadline + 15);
}

// ---------------------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------------------

TEST(WebServicesReports, EveryReportTheDevserverKeepsHasTheDocumentShape) {
  const std::string dir = FreshDir("web-reports");
  // A reply with both envelopes carries no usable details, and a consent update that fails:
  // two different errors at start-up, each one report.
  const std::string config = dir + "/both.json";
  // The two literals join into one JSON object. The file is closed by the end of the statement,
  // before the server is started with its path.
  std::ofstream(config) << R"({"response":{"version":"1.0.0","config_version":2,"ad_time":30},)"
                           R"("configurations":{"version":"1.0.0","config_version":2,"ad_time":30}})";
  DevServerProcess server(dir, {"--config", config});
  if (server.port() == 0 && server.Problem() == "lunder-devserver is not in this build") GTEST_SKIP() << server.Problem();
  ASSERT_GT(server.port(), 0) << server.Problem();
  const std::string settings = WriteSettingsForPort(dir, server.port(), kApiKey);

  // Paced to the clock, so the fire-and-forget posts have long finished when the run ends.
  const GameRun run = RunGame(dir, dir + "/data", "until window MainMenu 40\nwait 0.5\nquit\n",
                              {"--settings", settings, "--consent", "update-fails", "--realtime"}, 60);
  ASSERT_EQ(run.process.exitCode, 0) << run.Describe();
  ASSERT_GT(run.MenuAt(), 0) << run.Describe();

  // A set, so a message logged twice counts once; the checks below compare distinct errors, not
  // log lines.
  std::set<std::string> logged;
  for (const json& e : run.Errors()) logged.insert(e["message"].get<std::string>());
  ASSERT_EQ(logged.size(), 2u) << run.Describe();
  EXPECT_EQ(logged.count("[Initialiser] No configuration details"), 1u) << run.Describe();

  // What the game sent, as the trace shows it, keyed by the error's message.
  std::map<std::string, ordered_json> sent;
  for (const json& post : run.All({{"ev", "http"}, {"url", server.Url(kReportPath)}})) {
    EXPECT_EQ(post["fields"]["api_key"], "***");
    // The report travels as JSON text inside a form field, so it is parsed a second time.
    // ordered_json keeps its key order for the comparison with the kept copy.
    ordered_json report = ordered_json::parse(post["fields"]["report"].get<std::string>());
    const std::string message = report["Details"]["Error"]["Message"].get<std::string>();
    sent[message] = std::move(report);
  }
  EXPECT_EQ(sent.size(), logged.size()) << "every distinct error is posted once";
  // Stopped before its file is read, so no line can still be added or half written.
  ASSERT_TRUE(server.Stop());

  // Everything the devserver received and kept, one JSON line a report.
  std::istringstream lines(ReadAll(server.ReportsFile()));
  std::set<std::string> received;
  // Each line is a complete JSON document of its own; an unparsable one throws and fails the test.
  for (std::string line; std::getline(lines, line);) {
    const ordered_json kept = ordered_json::parse(line);
    EXPECT_EQ(kept["api_key"], "***");
    const ordered_json& report = kept["report"];
    ShapeCheck shape;
    shape.Report(report);
    // The lambda that joins the problems runs only on failure, as part of the streamed message.
    EXPECT_TRUE(shape.problems.empty()) << [&] {
      std::string all;
      for (const std::string& p : shape.problems) all += p + "\n";
      return all;
    }();
    const std::string message = report["Details"]["Error"]["Message"].get<std::string>();
    received.insert(message);
    // The devserver keeps the very document the game posted, keys in their order.
    ASSERT_EQ(sent.count(message), 1u) << message;
    // Equality of ordered_json objects takes key order into account, so this also catches a
    // document whose keys were rearranged on the way.
    EXPECT_EQ(report, sent[message]);
    EXPECT_EQ(report["Details"]["Environment"]["LoadedLevels"][0]["Name"], "game");
    EXPECT_FALSE(report["Details"]["Error"]["StackTrace"].empty());
  }
  // The loop above checks only the reports that arrived; comparing the sets also catches a logged
  // error whose report never did.
  EXPECT_EQ(received, logged) << "devserver output:\n" << server.Output();

  // The key travels only in the form field; nothing written down holds it.
  for (const std::string& file : {server.ReportsFile(), dir + "/devserver.out", dir + "/trace.jsonl"})
    EXPECT_EQ(ReadAll(file).find(kApiKey), std::string::npos) << file;
}

}  // namespace
}  // namespace apptest
