// The script parser: what each command line becomes, and how a bad line is refused.
// Refusals must name the line, since the user fixes the file by that number.
#include <gtest/gtest.h>

#include "app/Script.h"

namespace app {
namespace {

// Passes script text to ParseScript and checks the ParsedScript it returns: on success the
// commands in script order, on failure one error and an empty list. A command is read through the
// fields its kind uses, such as seconds for a wait or width and height for a screen. The tests
// share no state, and the refusals are a table of scripts with their exact messages.
TEST(ScriptParser, ReadsEveryCommandWithItsArguments) {
  ParsedScript s = ParseScript(
      "# a run\n"
      "\n"
      "wait 1.5\n"
      "frames 3   # trailing comment\n"
      "tap\n"
      "key escape\n"
      "click Start_OnClick\n"
      "toggle MusicToggle off\n"
      "bot on\n"
      "pause\n"
      "resume\n"
      "screen 1080 1920\n"
      "until window MainMenu 5\n"
      "until log\n"
      "until cue 2.5\n"
      "until text creditText\n"
      "\tquit\r\n");
  // These two checks stop the test at once, because the reads of c[0] to c[14] below would run
  // past the end of a shorter list.
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.commands.size(), 15u);
  const auto& c = s.commands;

  EXPECT_EQ(c[0].kind, CommandKind::Wait);
  // Lines count from 1 and include comments and blanks: the comment is 1, the blank is 2, so the
  // first command is on 3.
  EXPECT_EQ(c[0].line, 3);
  EXPECT_DOUBLE_EQ(c[0].seconds, 1.5);
  EXPECT_EQ(c[1].kind, CommandKind::Frames);
  EXPECT_EQ(c[1].count, 3);
  // The stored text drops the trailing comment and the spaces before it.
  EXPECT_EQ(c[1].text, "frames 3");
  EXPECT_EQ(c[2].kind, CommandKind::Tap);
  EXPECT_EQ(c[3].kind, CommandKind::Key);
  EXPECT_EQ(c[3].key, engine::KeyCode::Escape);
  EXPECT_EQ(c[4].kind, CommandKind::Click);
  EXPECT_EQ(c[4].name, "Start_OnClick");
  EXPECT_EQ(c[5].kind, CommandKind::Toggle);
  EXPECT_EQ(c[5].name, "MusicToggle");
  EXPECT_FALSE(c[5].on);
  EXPECT_EQ(c[6].kind, CommandKind::Bot);
  EXPECT_TRUE(c[6].on);
  EXPECT_EQ(c[7].kind, CommandKind::Pause);
  EXPECT_EQ(c[8].kind, CommandKind::Resume);
  EXPECT_EQ(c[9].kind, CommandKind::Screen);
  EXPECT_EQ(c[9].width, 1080);
  EXPECT_EQ(c[9].height, 1920);

  EXPECT_EQ(c[10].kind, CommandKind::Until);
  // For an until, name holds the event kind and target the optional name to wait for.
  EXPECT_EQ(c[10].name, "window");
  EXPECT_EQ(c[10].target, "MainMenu");
  EXPECT_DOUBLE_EQ(c[10].seconds, 5);
  EXPECT_EQ(c[11].name, "log");
  EXPECT_FALSE(c[11].target);
  EXPECT_DOUBLE_EQ(c[11].seconds, kDefaultUntilTimeout);
  // A lone number after the kind is the timeout, anything else the name.
  EXPECT_FALSE(c[12].target);
  EXPECT_DOUBLE_EQ(c[12].seconds, 2.5);
  EXPECT_EQ(c[13].target, "creditText");
  EXPECT_DOUBLE_EQ(c[13].seconds, kDefaultUntilTimeout);

  EXPECT_EQ(c[14].kind, CommandKind::Quit);
  // Two lines without commands precede the fifteen commands, so the last is on 17. Its leading tab
  // and the carriage return at its end are not part of the word.
  EXPECT_EQ(c[14].line, 17);
}

TEST(ScriptParser, EmptyAndCommentOnlyScriptsHaveNoCommands) {
  // The last text has blanks but no newline, so an unterminated final line must be accepted too.
  for (const char* text : {"", "\n\n", "# only a comment\n   # another\n", "   \t  "}) {
    ParsedScript s = ParseScript(text);
    EXPECT_TRUE(s.ok()) << text;
    EXPECT_TRUE(s.commands.empty()) << text;
  }
}

TEST(ScriptParser, RefusesBadLinesNamingTheLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  // Messages are compared whole. A wrong number of words gets only the usage, as in `wait 1 2`,
  // while `wait soon` also has its bad word quoted. Command names are case-sensitive. In `until
  // window 0` the lone number is taken as a timeout and refused, not read as a name.
  const Case cases[] = {
      {"jump", "line 1: unknown command 'jump'"},
      {"wait 1\n\nWAIT 2", "line 3: unknown command 'WAIT'"},
      {"wait", "line 1: wait: usage: wait SECONDS"},
      {"wait 1 2", "line 1: wait: usage: wait SECONDS"},
      {"wait soon", "line 1: wait: 'soon' is not a number of seconds (usage: wait SECONDS)"},
      {"wait -1", "line 1: wait: '-1' is not a number of seconds (usage: wait SECONDS)"},
      {"wait 1s", "line 1: wait: '1s' is not a number of seconds (usage: wait SECONDS)"},
      {"wait inf", "line 1: wait: 'inf' is not a number of seconds (usage: wait SECONDS)"},
      {"frames 2.5", "line 1: frames: '2.5' is not a number of frames (usage: frames N)"},
      {"frames -3", "line 1: frames: '-3' is not a number of frames (usage: frames N)"},
      {"tap now", "line 1: tap: usage: tap"},
      {"key", "line 1: key: usage: key NAME"},
      {"key hyperspace", "line 1: key: unknown key 'hyperspace'"},
      {"click", "line 1: click: usage: click NAME"},
      {"click Start Now", "line 1: click: usage: click NAME"},
      {"toggle Music", "line 1: toggle: usage: toggle NAME on|off"},
      {"toggle Music yes", "line 1: toggle: expected on or off, not 'yes' (usage: toggle NAME on|off)"},
      {"bot", "line 1: bot: usage: bot on|off"},
      {"bot 1", "line 1: bot: expected on or off, not '1' (usage: bot on|off)"},
      {"pause now", "line 1: pause: usage: pause"},
      {"resume 1", "line 1: resume: usage: resume"},
      {"screen 1080", "line 1: screen: usage: screen W H"},
      {"screen 0 1920", "line 1: screen: the size must be two positive pixel counts (usage: screen W H)"},
      {"screen wide tall", "line 1: screen: the size must be two positive pixel counts (usage: screen W H)"},
      {"until", "line 1: until: usage: until KIND [NAME] [TIMEOUT]"},
      {"until window A 1 2", "line 1: until: usage: until KIND [NAME] [TIMEOUT]"},
      {"until window A soon",
       "line 1: until: the timeout must be a positive number of seconds, not 'soon' (usage: until KIND [NAME] [TIMEOUT])"},
      {"until window 0",
       "line 1: until: the timeout must be a positive number of seconds, not '0' (usage: until KIND [NAME] [TIMEOUT])"},
      {"quit now", "line 1: quit: usage: quit"},
      {"# fine\nwait 1 # fine\n  tap\nfly away", "line 4: unknown command 'fly'"},
  };
  for (const Case& c : cases) {
    ParsedScript s = ParseScript(c.script);
    EXPECT_FALSE(s.ok()) << c.script;
    EXPECT_EQ(s.error, c.error) << c.script;
    // A refusal discards the good lines too: the last script has two valid commands before `fly`,
    // and neither is returned.
    EXPECT_TRUE(s.commands.empty()) << c.script;
  }
}

TEST(ScriptParser, ReadsAScriptThatStartsWithAByteOrderMark) {
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows, and the f of `frames` is one.
  ParsedScript s = ParseScript("\xEF\xBB\xBF" "frames 2\nquit\n");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].kind, CommandKind::Frames);
  // Only at the start: elsewhere the mark is part of a word.
  EXPECT_FALSE(ParseScript("quit\n\xEF\xBB\xBFquit\n").ok());
}

TEST(ScriptParser, CutsAHugeWordInItsMessage) {
  const std::string word(1u << 20, 'z');
  // A word of 1,048,576 letters stands in turn as the command, the seconds, the key and the on/off
  // state. Each message must stay under 300 characters however long the input is.
  for (const std::string& script : {word, "wait " + word, "key " + word, "toggle A " + word, "bot " + word})
    EXPECT_LT(ParseScript(script).error.size(), 300u) << script.substr(0, 12);
}

}  // namespace
}  // namespace app
