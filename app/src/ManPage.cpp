// lunder(6) drawn from the flag declarations by a help formatter of its own: the same
// names, value names and descriptions that --help prints.
#include "app/ManPage.h"

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include "OptionsDetail.h"

#ifndef LUNDER_VERSION
#define LUNDER_VERSION "1.0.0"
#endif

namespace app {

namespace {

// Text as roff reads it: backslashes and hyphens escaped, no line taken for a request.
std::string Roff(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    lineStart = c == '\n';
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  return out;
}

// What the program reads and writes besides its flags: facts of the install, not of a flag.
constexpr const char* kFilesAndEnvironment = R"(.SH FILES
.TP
.I $XDG_DATA_HOME/lunder/
The data folder (default ~/.local/share/lunder): preferences, the credit wallet, consent
answers, analytics, and the log.
.TP
.I <data folder>/lunder.log
Every log entry of the last run with its stack trace; the run before is kept as
lunder.log.1.
.TP
.I /usr/share/lunder/assets/
The game's data: localisation, products, and the toolkit settings the game starts with.
.SH ENVIRONMENT
.TP
.B XDG_DATA_HOME
Where the data folder lives; when unset or not absolute, ~/.local/share.
.TP
.BR DISPLAY ", " WAYLAND_DISPLAY
Without either, lunder runs headless.
.SH NOTES
Without the configuration server the game says so in one line and plays on with the
configuration it stored last.
)";

class ManFormatter final : public CLI::FormatterBase {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
    std::string page = ".TH " + Upper(name) + " 6 \"\" \"Lunder " LUNDER_VERSION "\" \"Games\"\n";
    page += ".SH NAME\n" + Roff(name) + " \\- " + Roff(Tagline(app->get_description())) + "\n";
    page += ".SH SYNOPSIS\n.B " + Roff(name) + "\n[\\fIOPTIONS\\fR]\n";
    page += ".SH DESCRIPTION\n" + Roff(app->get_description()) + "\n";
    page += ".SH OPTIONS\n";
    for (const CLI::Option* opt : app->get_options()) {
      page += ".TP\n.B " + Roff(opt->get_name(false, true));
      if (!opt->get_type_name().empty()) page += " \\fI" + Roff(opt->get_type_name()) + "\\fR";
      page += "\n" + Roff(opt->get_description()) + "\n";
    }
    page += ".SH EXIT STATUS\n" + Roff(app->get_footer()) + "\n";
    page += kFilesAndEnvironment;
    return page;
  }

 private:
  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  // "Lunder: a first-person arcade runner. Tap..." -> "a first-person arcade runner"
  static std::string Tagline(const std::string& description) {
    std::string s = description;
    if (auto colon = s.find(": "); colon != std::string::npos) s = s.substr(colon + 2);
    if (auto stop = s.find('.'); stop != std::string::npos) s = s.substr(0, stop);
    return s;
  }
};

}  // namespace

std::string ManPage() {
  const char* argv[] = {"lunder", "--help"};
  return detail::ParseCommandLine(2, argv, std::make_shared<ManFormatter>()).output;
}

}  // namespace app
