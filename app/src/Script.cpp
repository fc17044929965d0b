// Parses headless scripts into commands; every refusal names its line.
// Numbers are read with from_chars so a script means the same under any locale.
#include "app/Script.h"

#include <charconv>
#include <cmath>
#include "app/ShownText.h"
#include "engine/InputFile.h"

namespace app {

namespace {

// One row of the command table. The views refer to string literals, so they stay valid for the
// whole program.
struct Syntax {
  CommandKind kind;
  std::string_view name;
  std::string_view usage;
};

// Lookup by word, CommandName and the usage part of error messages all read this table. A new
// command needs a row here and a case in ParseArguments; with the row alone, each use of it is
// refused with its usage text.
constexpr Syntax kSyntax[] = {
    {CommandKind::Wait, "wait", "wait SECONDS"},
    {CommandKind::Frames, "frames", "frames N"},
    {CommandKind::Tap, "tap", "tap"},
    {CommandKind::Key, "key", "key NAME"},
    {CommandKind::Click, "click", "click NAME"},
    {CommandKind::Toggle, "toggle", "toggle NAME on|off"},
    {CommandKind::Bot, "bot", "bot on|off"},
    {CommandKind::Pause, "pause", "pause"},
    {CommandKind::Resume, "resume", "resume"},
    {CommandKind::Screen, "screen", "screen W H"},
    {CommandKind::Until, "until", "until KIND [NAME] [TIMEOUT]"},
    {CommandKind::Quit, "quit", "quit"},
};

// The match is exact, so "Tap" is unknown. The pointer refers into kSyntax and needs no owner.
const Syntax* FindSyntax(std::string_view word) {
  for (const Syntax& s : kSyntax)
    if (s.name == word) return &s;
  return nullptr;
}

// The words are views into `line`, valid only while the script's text lives; whatever a Command
// keeps must be copied. A blank line gives an empty list.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  // Counting '\r' as blank lets scripts with Windows line endings parse the same way.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    // After trailing blanks both inner loops stop at the end of the line with i equal to start,
    // and no empty word is added.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<double> ParseSeconds(std::string_view word) {
  double v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // from_chars also reads "inf" and "nan", hence the isfinite test. Zero passes here, so "wait 0"
  // is valid; a caller that needs more than zero must test for it.
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

// Both bounds are inclusive. Trailing characters, as in "10x", and values beyond long long give
// nullopt too.
std::optional<long long> ParseCount(std::string_view word, long long min, long long max) {
  long long v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || v < min || v > max) return std::nullopt;
  return v;
}

std::optional<bool> ParseOnOff(std::string_view word) {
  if (word == "on") return true;
  if (word == "off") return false;
  return std::nullopt;
}

// Fills `cmd` from the words after the command's name; returns the reason on failure.
std::string ParseArguments(const Syntax& syntax, const std::vector<std::string_view>& args, Command& cmd) {
  const std::string usage = "usage: " + std::string(syntax.usage);
  auto count = [&](std::size_t lo, std::size_t hi) { return args.size() >= lo && args.size() <= hi; };
  auto quoted = [](std::string_view w) { return "'" + ShownText(w) + "'"; };

  switch (syntax.kind) {
    case CommandKind::Tap:
    case CommandKind::Pause:
    case CommandKind::Resume:
    case CommandKind::Quit:
      // An empty string means success throughout this function; "tap 3" gets the usage line back.
      return count(0, 0) ? "" : usage;

    case CommandKind::Wait: {
      if (!count(1, 1)) return usage;
      auto s = ParseSeconds(args[0]);
      if (!s) return quoted(args[0]) + " is not a number of seconds (" + usage + ")";
      cmd.seconds = *s;
      return "";
    }
    case CommandKind::Frames: {
      if (!count(1, 1)) return usage;
      // Zero frames is allowed, and the upper limit is a trillion.
      auto n = ParseCount(args[0], 0, 1'000'000'000'000LL);
      if (!n) return quoted(args[0]) + " is not a number of frames (" + usage + ")";
      cmd.count = *n;
      return "";
    }
    case CommandKind::Key: {
      if (!count(1, 1)) return usage;
      cmd.name = std::string(args[0]);
      cmd.key = engine::KeyCodeFromName(args[0]);
      // An unknown key name is refused while parsing, so it cannot stop a run halfway.
      if (cmd.key == engine::KeyCode::None) return "unknown key " + quoted(args[0]);
      return "";
    }
    case CommandKind::Click:
      if (!count(1, 1)) return usage;
      // The name is stored unchecked. Words split at blanks, so a name holding a space would count
      // as two arguments and be refused.
      cmd.name = std::string(args[0]);
      return "";
    case CommandKind::Toggle: {
      if (!count(2, 2)) return usage;
      auto on = ParseOnOff(args[1]);
      if (!on) return "expected on or off, not " + quoted(args[1]) + " (" + usage + ")";
      cmd.name = std::string(args[0]);
      cmd.on = *on;
      return "";
    }
    case CommandKind::Bot: {
      if (!count(1, 1)) return usage;
      auto on = ParseOnOff(args[0]);
      if (!on) return "expected on or off, not " + quoted(args[0]) + " (" + usage + ")";
      cmd.on = *on;
      return "";
    }
    case CommandKind::Screen: {
      if (!count(2, 2)) return usage;
      auto w = ParseCount(args[0], 1, 100000);
      auto h = ParseCount(args[1], 1, 100000);
      // One message covers both sides; each must lie between 1 and 100000.
      if (!w || !h) return "the size must be two positive pixel counts (" + usage + ")";
      cmd.width = static_cast<int>(*w);
      cmd.height = static_cast<int>(*h);
      return "";
    }
    case CommandKind::Until: {
      if (!count(1, 3)) return usage;
      cmd.name = std::string(args[0]);
      // The default stands unless a timeout is found below.
      cmd.seconds = kDefaultUntilTimeout;
      // With two words the second is the timeout when it reads as a number; event names
      // are identifiers, so the two never collide in practice.
      std::optional<std::string_view> timeout;
      // With three words the places are fixed: the middle one is the target even if it looks like
      // a number. "until KIND 5" waits with a timeout of 5, while "until KIND 5 3" has target "5"
      // and timeout 3.
      if (args.size() == 3) {
        cmd.target = std::string(args[1]);
        timeout = args[2];
      } else if (args.size() == 2) {
        if (ParseSeconds(args[1])) timeout = args[1];
        else cmd.target = std::string(args[1]);
      }
      if (timeout) {
        auto s = ParseSeconds(*timeout);
        // ParseSeconds lets 0 through, so it is refused here. The test for an empty result matters
        // for the three-word form, whose last word has not been parsed yet.
        if (!s || *s <= 0) return "the timeout must be a positive number of seconds, not " + quoted(*timeout) + " (" + usage + ")";
        cmd.seconds = *s;
      }
      return "";
    }
  }
  // Every case above returns, so this is reached only by a kind that has no case.
  return usage;
}

}  // namespace

std::string_view CommandName(CommandKind kind) {
  for (const Syntax& s : kSyntax)
    if (s.kind == kind) return s.name;
  return "?";
}

// The result is all or nothing: the first bad line empties the command list and sets `error`. Text
// with only blanks and comments gives no commands and no error.
ParsedScript ParseScript(std::string_view text) {
  ParsedScript out;
  // A byte order mark left in place would stick to the first word and make its command unknown.
  text = engine::WithoutByteOrderMark(text);
  int lineNo = 0;
  std::size_t pos = 0;
  // With <=, a text ending in a newline yields one last empty line, which is skipped. Without a
  // final newline, `pos` moves to size + 1 and the loop ends.
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    // Counted before blank lines are skipped, so the number in an error matches the line in the
    // script.
    ++lineNo;

    // A '#' starts a comment anywhere, even inside a word, so no name can contain one.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) continue;

    auto fail = [&](const std::string& why) {
      out.commands.clear();
      out.error = "line " + std::to_string(lineNo) + ": " + why;
      return out;
    };
    const Syntax* syntax = FindSyntax(words[0]);
    if (!syntax) return fail("unknown command '" + ShownText(words[0]) + "'");

    Command cmd;
    cmd.kind = syntax->kind;
    cmd.line = lineNo;
    // Joins the words with single spaces: "wait   2 # pause" is kept as "wait 2".
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i) cmd.text += ' ';
      cmd.text += words[i];
    }
    std::vector<std::string_view> args(words.begin() + 1, words.end());
    // The reason gets the command's name here and its line number in `fail`, so ParseArguments
    // supplies neither.
    if (std::string why = ParseArguments(*syntax, args, cmd); !why.empty())
      return fail(std::string(syntax->name) + ": " + why);
    out.commands.push_back(std::move(cmd));
  }
  return out;
}

}  // namespace app
