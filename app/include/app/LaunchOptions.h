// The parsed command line of lunder: every flag, as plain values.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct LaunchOptions {
  bool headless = false;
  std::string scriptPath;   // empty: no script
  std::string tracePath;    // empty: no trace file; "-": standard output
  std::optional<std::int64_t> frames;   // stop after this many frames
  bool realtime = false;
  std::optional<std::uint64_t> seed;    // absent: a fresh seed each run
  std::optional<int> autoplayRuns;
  std::string dataDir;      // empty: the user's data folder
  std::string settingsPath; // empty: the toolkit settings asset in the assets folder
  std::string lang;         // empty: the system's language
  std::string scene = "game";           // "game" or "prototype"
  std::string ads = "fill";             // "fill", "no-fill", "show-fails"
  bool adsAutoclose = false;
  std::string consent = "auto";         // "auto", "not-required", "required", "update-fails", "form-fails"
  std::string recordPath;   // empty: no replay file written
  std::string replayPath;   // empty: a normal run
  std::optional<double> screenshotAt;   // seconds (window only)
  std::string screenshotPath;
  bool fullscreen = false;
  std::optional<int> width;             // --size WxH
  std::optional<int> height;
  bool verbose = false;                 // stack traces of warnings and errors on the terminal
};

}  // namespace app
