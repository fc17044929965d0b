// The script's state machine: immediate commands run between frames, the others span frames.
// An `until` sees events from the end of the previous `until` on, so one that fired during
// a `wait` just before it is not missed.
#include "app/ScriptRunner.h"
#include "app/ShownText.h"

#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

namespace app {

namespace {

// Frame times are sums of 1/60; allow for their rounding when comparing to a script's seconds.
constexpr double kTimeEpsilon = 1e-6;
// A runaway producer must not grow the inbox without end; old lines go first.
constexpr std::size_t kInboxLimit = 100000;

std::optional<std::string> StringField(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string_view TraceLineKind(std::string_view line) {
  constexpr std::string_view key = "\"ev\":\"";
  auto at = line.find(key);
  if (at == std::string_view::npos) return {};
  auto start = at + key.size();
  auto end = line.find('"', start);
  if (end == std::string_view::npos) return {};
  return line.substr(start, end - start);
}

ScriptRunner::ScriptRunner(std::vector<Command> commands, ScriptActions& actions)
    : commands_(std::move(commands)), actions_(actions) {
  for (const Command& c : commands_)
    if (c.kind == CommandKind::Until) watchedKinds_.insert(c.name);
}

void ScriptRunner::Observe(const std::string& line) {
  if (watchedKinds_.empty()) return;
  std::string_view kind = TraceLineKind(line);
  if (kind.empty() || !watchedKinds_.contains(kind)) return;
  std::lock_guard lock(inboxMutex_);
  if (inbox_.size() >= kInboxLimit) inbox_.pop_front();
  inbox_.push_back(line);
}

void ScriptRunner::ReadInbox() {
  std::deque<std::string> fresh;
  {
    std::lock_guard lock(inboxMutex_);
    fresh.swap(inbox_);
  }
  for (const std::string& line : fresh) {
    ++linesRead_;
    auto j = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) continue;  // a malformed line can match nothing
    std::optional<std::string> kind = StringField(j, "ev");
    if (!kind) continue;
    seen_.push_back({std::move(*kind), StringField(j, "name"), StringField(j, "object")});
    if (seen_.size() > kInboxLimit) {
      seen_.pop_front();
      if (scanned_ > 0) --scanned_;
    }
  }
}

bool ScriptRunner::TakeMatch(const Command& cmd) {
  ReadInbox();
  for (; scanned_ < seen_.size(); ++scanned_) {
    const Seen& s = seen_[scanned_];
    if (s.kind != cmd.name) continue;
    if (cmd.target && s.name != *cmd.target && s.object != *cmd.target) continue;
    seen_.erase(seen_.begin(), seen_.begin() + static_cast<std::ptrdiff_t>(scanned_) + 1);
    scanned_ = 0;  // the next `until` looks at what is left from the start
    return true;
  }
  return false;
}

ScriptRunner::State ScriptRunner::Fail(const Command& cmd, const std::string& why) {
  // The reason may quote a word of the script, which can be as long as the file.
  error_ = "line " + std::to_string(cmd.line) + ": " + std::string(CommandName(cmd.kind)) + ": " + ShownText(why, 4 * kShownTextBytes);
  return State::Failed;
}

void ScriptRunner::Next() {
  ++index_;
  started_ = false;
  elapsed_ = 0;
  framesRun_ = 0;
}

ScriptRunner::State ScriptRunner::BeforeFrame() {
  if (!error_.empty()) return State::Failed;
  while (index_ < commands_.size()) {
    const Command& cmd = commands_[index_];
    const bool beginning = !started_;
    if (beginning && cmd.kind != CommandKind::Tap && cmd.kind != CommandKind::Key) {
      started_ = true;
      actions_.CommandStarted(cmd);
    }
    std::string why;
    switch (cmd.kind) {
      case CommandKind::Wait:
        if (elapsed_ + kTimeEpsilon >= cmd.seconds) break;
        return State::RunFrame;
      case CommandKind::Frames:
        if (framesRun_ >= cmd.count) break;
        return State::RunFrame;
      case CommandKind::Tap:
      case CommandKind::Key: {
        Control control{cmd.kind == CommandKind::Tap, cmd.kind == CommandKind::Key ? cmd.key : engine::KeyCode::None};
        if (beginning) {
          // The same control released after the previous frame must be seen up for a frame,
          // or two taps would merge into one long press.
          if (releasePending_ == control) return State::RunFrame;
          started_ = true;
          actions_.CommandStarted(cmd);
          if (control.fire1) actions_.SetFire1(true);
          else actions_.SetKey(control.key, true);
          return State::RunFrame;
        }
        break;  // AfterFrame released it
      }
      case CommandKind::Click:
        if (!actions_.Click(cmd.name, why)) return Fail(cmd, why);
        break;
      case CommandKind::Toggle:
        if (!actions_.Toggle(cmd.name, cmd.on, why)) return Fail(cmd, why);
        break;
      case CommandKind::Bot:
        if (!actions_.SetBot(cmd.on, why)) return Fail(cmd, why);
        break;
      case CommandKind::Pause:
        actions_.SetPaused(true);
        break;
      case CommandKind::Resume:
        actions_.SetPaused(false);
        break;
      case CommandKind::Screen:
        actions_.SetScreenSize(cmd.width, cmd.height);
        break;
      case CommandKind::Until:
        if (TakeMatch(cmd)) break;
        if (elapsed_ + kTimeEpsilon >= cmd.seconds) {
          std::string what = "'" + cmd.name + "'" + (cmd.target ? " for '" + *cmd.target + "'" : "");
          char secs[32];
          std::snprintf(secs, sizeof secs, "%g", cmd.seconds);
          return Fail(cmd, "no " + what + " event within " + secs + " s");
        }
        return State::RunFrame;
      case CommandKind::Quit:
        quit_ = true;
        index_ = commands_.size();
        return State::Finished;
    }
    Next();
  }
  return State::Finished;
}

void ScriptRunner::AfterFrame(double unscaledSeconds) {
  // Whatever was released before this frame has now been seen up.
  releasePending_.reset();
  if (index_ >= commands_.size() || !started_) return;
  const Command& cmd = commands_[index_];
  elapsed_ += unscaledSeconds;
  ++framesRun_;
  if (cmd.kind == CommandKind::Tap) {
    actions_.SetFire1(false);
    releasePending_ = Control{true, engine::KeyCode::None};
  } else if (cmd.kind == CommandKind::Key) {
    actions_.SetKey(cmd.key, false);
    releasePending_ = Control{false, cmd.key};
  }
}

}  // namespace app
