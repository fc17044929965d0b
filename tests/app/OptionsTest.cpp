// lunder's command line: every flag is listed by --help, parsed into LaunchOptions, and a
// bad argument is refused with exit code 2 before anything runs.
#include <gtest/gtest.h>

#include <initializer_list>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ManPage.h"
#include "app/Options.h"

namespace app {
namespace {

// The tests call the parser in process and look only at what it returns: exit code, error, output
// and the filled options. This helper puts a program name in front, because the parser takes its
// arguments in the form main receives them. Good command lines are checked field by field after
// ShouldExit is false; bad ones must give exit code 2 and a message. The manual page is compared
// with the help text, so the two cannot drift apart.
ParsedCommandLine Parse(std::initializer_list<const char*> args) {
  std::vector<const char*> argv{"lunder"};
  argv.insert(argv.end(), args.begin(), args.end());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, HelpListsEveryFlag) {
  ParsedCommandLine r = Parse({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.error.empty());
  // The space added after each flag makes it match as a whole word: without it, --ads would be
  // found inside --ads-autoclose even if its own entry were gone.
  for (const char* flag : {"--headless", "--script", "--trace", "--frames", "--realtime", "--seed", "--autoplay",
                           "--data-dir", "--settings", "--lang", "--scene", "--ads", "--ads-autoclose", "--consent",
                           "--screenshot", "--fullscreen", "--size", "--verbose", "--help"})
    EXPECT_NE(r.output.find(std::string(flag) + " "), std::string::npos) << flag << "\n" << r.output;
}

// The manual is drawn from the same declarations as --help: every flag, value name and
// description the help prints is on the page, in roff's spelling.
TEST(Options, ManPageDocumentsWhatHelpPrints) {
  const std::string help = Parse({"--help"}).output;
  const std::string page = ManPage();
  // Roff writes a hyphen as a backslash and a hyphen, so --help is looked for as \-\-help.
  auto roff = [](std::string s) {
    std::string out;
    for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  ASSERT_EQ(page.rfind(".TH LUNDER 6 ", 0), 0u) << page.substr(0, 80);
  std::set<std::string> flags;
  const std::regex flag(R"(--[a-z][a-z-]*)");
  // The flags come from the help text itself, so a new one is checked without a change here. The
  // set drops repeats where one description mentions another flag.
  for (std::sregex_iterator it(help.begin(), help.end(), flag), end; it != end; ++it) flags.insert(it->str());
  // Nineteen is the number of flags listed in the help test above. Without this floor, a pattern
  // that found nothing would let the loop below pass with nothing checked.
  EXPECT_GE(flags.size(), 19u) << help;
  std::string entries;  // the options' headings: ".B \-h,\-\-help", ".B \-\-script \fIFILE\fR", ...
  {
    std::istringstream lines(page);
    // Dropping two characters removes .B but keeps the space after it, and another space is added
    // at the end, so each flag in a heading has a space or comma on both sides.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(".B ", 0) == 0) entries += line.substr(2) + " ";
  }
  for (const std::string& f : flags) {
    // The roff spelling holds backslashes, which a regex would read as escapes, so each is doubled
    // first. The separators at both ends keep --ads from matching the heading of --ads-autoclose.
    const std::regex heading("[ ,]" + std::regex_replace(roff(f), std::regex(R"(\\)"), R"(\\)") + "[ ,]");
    EXPECT_TRUE(std::regex_search(entries, heading)) << f << " in " << entries;
  }
  for (const char* text : {"Drive the run with this script (one command a line)", "SECONDS FILE",
                           "Show the stack trace of each warning and error on the terminal"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
    EXPECT_NE(page.find(roff(text)), std::string::npos) << text;
  }
  // No line of text may start a roff request by accident.
  std::istringstream lines(page);
  // Macros such as .TH and .B have a capital after the dot, so a dot followed by anything else is
  // taken for stray text. For a line holding just a dot, line[1] is the null character, and the
  // check fails.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '.') EXPECT_TRUE(std::isupper(static_cast<unsigned char>(line[1]))) << line;
}

TEST(Options, DefaultsWithoutFlags) {
  ParsedCommandLine r = Parse({});
  ASSERT_FALSE(r.ShouldExit()) << r.error;
  const LaunchOptions& o = r.options;
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.frames);
  EXPECT_FALSE(o.seed);
  EXPECT_FALSE(o.autoplayRuns);
  EXPECT_EQ(o.scene, "game");
  EXPECT_EQ(o.ads, "fill");
  EXPECT_EQ(o.consent, "auto");
  EXPECT_TRUE(o.dataDir.empty());
  EXPECT_FALSE(o.width);
}

TEST(Options, ReadsEveryValue) {
  // The parser refuses a path that does not exist but does not look at the content, so this source
  // file can stand for both the script and the settings.
  const std::string script = std::string(LUNDER_SOURCE_DIR) + "/tests/app/OptionsTest.cpp";  // any existing file
  ParsedCommandLine r = Parse({"--headless", "--script", script.c_str(), "--trace", "-", "--frames", "120",
                               "--realtime", "--seed", "42", "--autoplay", "3", "--data-dir", "/tmp/lunder-x",
                               "--settings", script.c_str(), "--lang", "de", "--scene", "prototype", "--ads",
                               "no-fill", "--ads-autoclose", "--consent", "form-fails", "--screenshot", "2.5",
                               "shot.png", "--fullscreen", "--size", "720x1280"});
  ASSERT_FALSE(r.ShouldExit()) << r.error;
  const LaunchOptions& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.scriptPath, script);
  EXPECT_EQ(o.tracePath, "-");
  EXPECT_EQ(o.frames, 120);
  EXPECT_TRUE(o.realtime);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.autoplayRuns, 3);
  EXPECT_EQ(o.dataDir, "/tmp/lunder-x");
  EXPECT_EQ(o.settingsPath, script);
  EXPECT_EQ(o.lang, "de");
  EXPECT_EQ(o.scene, "prototype");
  EXPECT_EQ(o.ads, "no-fill");
  EXPECT_TRUE(o.adsAutoclose);
  EXPECT_EQ(o.consent, "form-fails");
  // 2.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(o.screenshotAt, 2.5);
  EXPECT_EQ(o.screenshotPath, "shot.png");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
}

TEST(Options, RefusesBadArgumentsWithExitCode2) {
  // Some rows sit right at a limit: 18446744073709551616 is one more than the largest seed, 0x100
  // is a width of zero and not a hexadecimal number, and --screenshot with just a time lacks the
  // file name it also needs.
  const std::vector<std::vector<const char*>> cases = {
      {"--no-such-flag"},
      {"stray"},
      {"--script", "/no/such/script"},
      {"--script"},
      {"--frames", "many"},
      {"--frames", "-1"},
      {"--seed", "x"},
      {"--autoplay", "0"},
      {"--scene", "arena"},
      {"--ads", "sometimes"},
      {"--consent", "maybe"},
      {"--lang", "english"},
      {"--size", "big"},
      {"--size", "0x100"},
      {"--screenshot", "soon", "a.png"},
      {"--screenshot", "-1", "a.png"},
      {"--screenshot", "2"},
      {"--settings", "/no/such/settings.json"},
      {"--seed", "-1"},
      {"--seed", "18446744073709551616"},
      {"--data-dir", ""},
      {"--trace", ""},
  };
  for (const auto& args : cases) {
    // The helper takes an initializer list, which cannot be made from a vector, so the arguments
    // are put together by hand.
    std::vector<const char*> argv{"lunder"};
    argv.insert(argv.end(), args.begin(), args.end());
    ParsedCommandLine r = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string shown;
    for (const char* a : args) shown += std::string(a) + " ";
    EXPECT_EQ(r.exitCode, 2) << shown;
    EXPECT_FALSE(r.error.empty()) << shown;
  }
}

TEST(Options, TakesTheWholeRangeOfSeeds) {
  // 9223372036854775808 is 2^63, the first value a signed 64-bit integer cannot hold; the others
  // are the two ends of the unsigned range.
  for (const char* text : {"0", "9223372036854775808", "18446744073709551615"}) {
    ParsedCommandLine r = Parse({"--seed", text});
    ASSERT_FALSE(r.ShouldExit()) << text << ": " << r.error;
    EXPECT_EQ(r.options.seed, std::stoull(text));
  }
}

// A huge argument is cut in the message that refuses it, whichever check refuses it.
TEST(Options, CutsAHugeArgumentInItsMessage) {
  // 8u << 20 is 8388608 characters, and the flag below has 1048576 after its dashes. Both strings
  // must outlive the table, which holds only pointers into them.
  const std::string huge(8u << 20, '7');
  const std::string hugeFlag = "--" + std::string(1u << 20, 'x');
  const std::vector<std::vector<const char*>> cases = {
      {"--seed", huge.c_str()},        {"--frames", huge.c_str()}, {"--lang", huge.c_str()},
      {"--scene", huge.c_str()},       {"--script", huge.c_str()},         {"--size", huge.c_str()},
      {"--screenshot", huge.c_str(), "a.png"}, {hugeFlag.c_str()},         {huge.c_str()},
  };
  for (const auto& args : cases) {
    std::vector<const char*> argv{"lunder"};
    argv.insert(argv.end(), args.begin(), args.end());
    ParsedCommandLine r = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_FALSE(r.error.empty()) << args[0];
    // The bound is on the whole message, far below the size of the argument. The failure text is
    // cut to 200 characters for the same reason.
    EXPECT_LT(r.error.size(), 1000u) << args[0] << ": " << r.error.substr(0, 200);
  }
}

}  // namespace
}  // namespace app
