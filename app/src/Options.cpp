// lunder's flags, declared once with CLI11: parsing, validation and the --help text.
// CLI11 is slow to compile: only this file and the manual's formatter (ManPage.cpp) include it.
#include "app/Options.h"
#include "app/ShownText.h"
#include "OptionsDetail.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <regex>
#include <sstream>
#include <vector>

namespace app {

namespace {

// "WxH" with two positive pixel counts.
std::string CheckSize(const std::string& text) {
  // Each side starts with 1 to 9 and has at most five digits, so it lies between 1 and 99999. The
  // std::stoi calls at the end of ParseCommandLine rely on this: they can neither throw nor
  // overflow on a size that passed.
  static const std::regex re(R"(([1-9][0-9]{0,4})x([1-9][0-9]{0,4}))");
  // The longest text that fits is 5 + 1 + 5 = 11 characters. Testing the length first keeps the
  // regex matcher away from very long arguments.
  return text.size() <= 11 && std::regex_match(text, re) ? std::string() : "expected WxH, e.g. 1080x1920";
}

// A whole number no smaller than `min`, with a message a player can act on.
CLI::Validator WholeNumber(long long min, const char* what) {
  // CLI11 takes an empty return as accepted and anything else as the error text. The lambda keeps
  // only the pointer `what`, so callers must pass text that outlives the parse, such as a literal.
  return CLI::Validator(
      [min, what](std::string& text) -> std::string {
        long long v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // from_chars stops at the first character it cannot use, so "12abc" is caught by the `end`
        // test. Empty text and numbers too large for long long are caught by `ec`, and "-1" parses
        // but falls below `min`.
        if (ec != std::errc() || end != text.data() + text.size() || v < min)
          return std::string("expected ") + what + ", not '" + ShownText(text) + "'";
        return {};
      },
      "");
}

// Any whole number an unsigned 64-bit value holds: the range of the seeds the program prints.
CLI::Validator UnsignedNumber(const char* what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        std::uint64_t v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // For an unsigned type from_chars accepts no minus sign, so "-1" is refused instead of
        // wrapping round to a huge seed.
        if (ec != std::errc() || end != text.data() + text.size())
          return std::string("expected ") + what + " from 0 to 18446744073709551615, not '" + ShownText(text) + "'";
        return {};
      },
      "");
}

// An empty value would silently mean "not given" (the default folder, no trace).
CLI::Validator NotEmpty(const char* what) {
  return CLI::Validator(
      [what](std::string& text) { return text.empty() ? std::string("expected ") + what + ", not an empty text" : std::string(); },
      "");
}

// CLI11's own messages quote the argument they refuse; one of megabytes is cut.
std::string CutArguments(std::string message, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Short arguments stay as they are, so ordinary messages keep CLI11's wording.
    if (arg.size() <= kShownTextBytes) continue;
    const std::string shown = ShownText(arg);
    // The search resumes behind the inserted text, so a replacement is never itself searched and
    // the loop always moves forward.
    for (std::size_t at = message.find(arg); at != std::string::npos; at = message.find(arg, at + shown.size()))
      message.replace(at, arg.size(), shown);
  }
  return message;
}

// CLI11 adds a validator's description to the option's type name, which both help formatters
// print. Blanking it on a copy keeps "FILE" or "MODE" bare, leaves the shared CLI::ExistingFile
// unchanged, and the check still runs.
CLI::Validator Quiet(const CLI::Validator& v) { return CLI::Validator(v).description(""); }

// Shows "--flag TYPE" only: the choices and limits are in each flag's description.
class PlainFormatter : public CLI::Formatter {
 public:
  // Plain flags have an empty type name and get nothing after their name; "--frames" gets " N".
  std::string make_option_opts(const CLI::Option* opt) const override {
    return opt->get_type_name().empty() ? std::string() : " " + opt->get_type_name();
  }
};

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  return detail::ParseCommandLine(argc, argv, nullptr);
}

// Binds each flag to a field of the result or to a local, parses, then copies the locals over. Bad
// arguments do not escape as exceptions: they come back as exit code 2 with `error` set, and a
// help request as 0 with `output` set.
ParsedCommandLine detail::ParseCommandLine(int argc, const char* const* argv,
                                           std::shared_ptr<CLI::FormatterBase> formatter) {
  ParsedCommandLine result;
  LaunchOptions& o = result.options;

  // The man page cuts its NAME line out of this description, from after the first ": " up to the
  // next full stop, so a new text must keep that shape.
  CLI::App cli{"Lunder: a first-person arcade runner. Tap to jump the blocks, one more each lap.",
               "lunder"};
  cli.formatter(formatter ? std::move(formatter) : std::make_shared<PlainFormatter>());
  // ManFormatter prints this footer as the EXIT STATUS section, so it has to read well there too.
  cli.footer("Exit codes: 0 done, 2 bad arguments or script, 1 internal failure or a trace that\n"
             "cannot be written.\n"
             "The script language and the trace's events are described in README.md.");

  cli.add_flag("--headless", o.headless, "No window: fixed 1/60 s frames, as fast as possible");
  // The file's existence is checked during the parse, so a wrong path ends with exit code 2 before
  // any run starts.
  cli.add_option("--script", o.scriptPath, "Drive the run with this script (one command a line)")
      ->type_name("FILE")->check(Quiet(CLI::ExistingFile));
  cli.add_option("--trace", o.tracePath, "Write the event trace, one JSON object a line ('-': standard output, and the log is then only in the trace)")
      ->type_name("FILE|-")->check(NotEmpty("a file or '-'"));
  // Parsed into a local, with the option pointer kept to tell "not given" from a given 0:
  // "--frames 0" still sets o.frames.
  std::int64_t frames = 0;
  auto* framesOpt = cli.add_option("--frames", frames, "Stop after N frames")
      ->type_name("N")->check(WholeNumber(0, "a whole number of frames"));
  cli.add_flag("--realtime", o.realtime, "Pace the frames to the clock");
  // Every 64-bit value is a valid seed, 0 included, so none is left to mean "not given"; seedOpt
  // answers that instead.
  std::uint64_t seed = 0;
  auto* seedOpt = cli.add_option("--seed", seed, "Seed every random choice, for repeatable runs")
      ->type_name("N")->check(UnsignedNumber("a whole number"));
  int runs = 0;
  auto* autoplayOpt = cli.add_option("--autoplay", runs, "The built-in bot plays N runs, one summary line a run")
      ->type_name("N")->check(WholeNumber(1, "a number of runs, 1 or more"));
  cli.add_option("--data-dir", o.dataDir,
                 "Where preferences, the wallet, consent answers and analytics live "
                 "(default: $XDG_DATA_HOME/lunder or ~/.local/share/lunder)")
      ->type_name("DIR")->check(NotEmpty("a folder"));
  cli.add_option("--settings", o.settingsPath,
                 "Toolkit settings to use instead of assets/ToolkitLibrarySettings.json")
      ->type_name("FILE")->check(Quiet(CLI::ExistingFile));
  // Upper and lower case both pass, and the check leaves the text as typed.
  cli.add_option("--lang", o.lang, "The localisation language, a two-letter code (en, de, ...)")
      ->type_name("CODE")->check(CLI::Validator(
          [](std::string& v) {
            static const std::regex re("[a-zA-Z]{2}");
            return v.size() == 2 && std::regex_match(v, re) ? std::string() : "expected a two-letter language code, not '" + ShownText(v) + "'";
          },
          ""));
  // IsMember without a transform compares exactly, so "Game" is refused.
  cli.add_option("--scene", o.scene, "The scene to run: game (default) or prototype")
      ->type_name("NAME")->check(Quiet(CLI::IsMember({"game", "prototype"})));
  cli.add_option("--ads", o.ads, "The advertising stand-in: fill (default), no-fill or show-fails")
      ->type_name("MODE")->check(Quiet(CLI::IsMember({"fill", "no-fill", "show-fails"})));
  cli.add_flag("--ads-autoclose", o.adsAutoclose, "Advertisements close themselves when their time is up");
  cli.add_option("--consent", o.consent,
                 "The consent stand-in: auto (default), not-required, required, update-fails or form-fails")
      ->type_name("MODE")
      ->check(Quiet(CLI::IsMember({"auto", "not-required", "required", "update-fails", "form-fails"})));
  // Both values arrive as text because one is a number and the other a path; SECONDS is converted
  // by hand after the parse.
  std::vector<std::string> screenshot;
  auto* screenshotOpt = cli.add_option("--screenshot", screenshot,
                                       "(window) Write the frame at SECONDS as a PNG file and exit")
      ->type_name("SECONDS FILE")->expected(2);
  cli.add_flag("--fullscreen", o.fullscreen, "(window) Start in full screen");
  cli.add_option("--record", o.recordPath, "Write the replay of each finished run to FILE (the latest run wins)")
      ->type_name("FILE");
  cli.add_option("--replay", o.replayPath, "Play the replay FILE from the menu, then exit")
      ->type_name("FILE")->check(Quiet(CLI::ExistingFile));
  std::string size;
  auto* sizeOpt = cli.add_option("--size", size, "(window) The window's size in pixels; headless: the screen's")
      ->type_name("WxH")->check(CLI::Validator([](std::string& v) { return CheckSize(v); }, ""));

  cli.add_flag("--verbose", o.verbose,
               "Show the stack trace of each warning and error on the terminal (the log file always has them)");

  // The check of SECONDS sits inside this try so that its ValidationError, a kind of ParseError,
  // takes the same way out as CLI11's own errors.
  try {
    cli.parse(argc, argv);
    if (*screenshotOpt) {
      std::size_t used = 0;
      // The start value of -1 matters for an empty SECONDS: stod throws, `used` becomes 0 and
      // equals the empty length, and only the test on `at` still refuses it.
      double at = -1;
      try { at = std::stod(screenshot[0], &used); } catch (const std::exception&) { used = 0; }
      // "2.5s" is refused because stod uses 3 of its 4 characters. Writing !(at >= 0) instead of
      // at < 0 also refuses NaN, which fails every comparison.
      if (used != screenshot[0].size() || !(at >= 0))
        throw CLI::ValidationError("--screenshot", "SECONDS must be a number of seconds, not '" + ShownText(screenshot[0]) + "'");
      o.screenshotAt = at;
      o.screenshotPath = screenshot[1];
    }
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so its handler must stay first, or --help would end
    // with exit code 2.
    result.exitCode = 0;
    result.output = cli.help();
    return result;
  } catch (const CLI::ParseError& e) {
    result.exitCode = 2;
    // The message may quote an argument in full, so it is shortened before it reaches the caller.
    result.error = CutArguments(e.what(), argc, argv);
    return result;
  }

  // An option pointer tests true when its flag was on the command line, so fields of absent flags
  // keep their defaults.
  if (*framesOpt) o.frames = frames;
  if (*seedOpt) o.seed = seed;
  if (*autoplayOpt) o.autoplayRuns = runs;
  if (*sizeOpt) {
    // CheckSize has made sure there is exactly one 'x' with digits on both sides: "1080x1920"
    // splits at 4 into 1080 and 1920.
    auto x = size.find('x');
    o.width = std::stoi(size.substr(0, x));
    o.height = std::stoi(size.substr(x + 1));
  }
  return result;
}

}  // namespace app
