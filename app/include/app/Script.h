// The headless script language: one command a line, '#' starts a comment.
// Parsing is separate from running so a bad script is refused before the first frame.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "engine/Input.h"

namespace app {

enum class CommandKind { Wait, Frames, Tap, Key, Click, Toggle, Bot, Pause, Resume, Screen, Until, Quit };
std::string_view CommandName(CommandKind kind);

struct Command {
  CommandKind kind = CommandKind::Quit;
  int line = 0;            // 1-based line in the script file
  std::string text;        // the line without its comment, for messages and the trace
  double seconds = 0;      // wait; until's timeout
  long long count = 0;     // frames
  engine::KeyCode key = engine::KeyCode::None;
  std::string name;        // key, click, toggle: the control; until: the kind of event
  std::optional<std::string> target;  // until: the event's name or object
  bool on = false;         // toggle, bot
  int width = 0, height = 0;          // screen
};

constexpr double kDefaultUntilTimeout = 60.0;

struct ParsedScript {
  std::vector<Command> commands;
  std::string error;       // "line N: ..." when the script is refused
  bool ok() const { return error.empty(); }
};

ParsedScript ParseScript(std::string_view text);

}  // namespace app
