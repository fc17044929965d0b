// The log file and the terminal rules of lunder. Entries arrive on any thread; each is
// written whole under one lock and flushed, so a crash keeps everything written before it.
#include "app/DesktopLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include "engine/StackTrace.h"

namespace fs = std::filesystem;

namespace app {

namespace {

bool IsProblem(engine::LogType t) { return t != engine::LogType::Log; }

// The start-up fetch of the remote configuration failed on its way to the server (no
// connection, a deadline, an error status): for a player that is one plain fact, not an error.
bool IsConfigurationServerUnreached(engine::LogType type, std::string_view message) {
  constexpr std::string_view kPrefix = "[Initialiser] ";
  return type == engine::LogType::Error && message.substr(0, kPrefix.size()) == kPrefix &&
         message != "[Initialiser] No configuration details";
}

std::string Timestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char buf[40];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(buf + n, sizeof buf - n, ".%03dZ", static_cast<int>(ms));
  return buf;
}

}  // namespace

struct DesktopLog::State {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::string path;
  Rules rules;
  std::size_t written = 0, maxBytes = kMaxLogFileBytes;

  ~State() {
    if (file) std::fclose(file);
  }

  // Entries handed to the stack thread and not yet written. While there are any, later
  // entries queue behind them, so the file and the terminal keep the order of logging.
  std::size_t queued = 0;

  // An entry whose frames were all seen before is written at once, as before; one from a
  // new place waits for its frames on the stack thread (milliseconds) instead of holding
  // up the thread that logged, the game's among them.
  static void Take(const std::shared_ptr<State>& self, engine::LogType type, const std::string& message,
                   const engine::CapturedStack& stack) {
    std::string stamp = Timestamp();
    bool crowded = false;
    {
      std::lock_guard lock(self->mutex);
      if (self->queued == 0) {
        if (const std::string* text = stack.TryLogText()) {
          self->Write(stamp, type, message, *text);
          return;
        }
      }
      ++self->queued;
      crowded = self->queued > kMaxQueued;
      // Handed over under the lock: two entries queue in the order they took it.
      stack.WhenResolved([self, stamp = std::move(stamp), type, message](const std::string& text) {
        std::lock_guard lock(self->mutex);
        self->Write(stamp, type, message, text);
        --self->queued;
      });
    }
    // A run that logs faster than entries are written waits for the queue, not memory.
    if (crowded) (void)engine::WaitForResolvedStacks(std::chrono::seconds(1));
  }

  void Write(const std::string& stamp, engine::LogType type, const std::string& message, const std::string& stack) {
    const std::string shown = TerminalText(type, message, stack, rules, file ? path : std::string());
    if (file) {
      const std::string text = FileText(stamp, type, message, stack);
      if (written + text.size() > maxBytes) {
        std::fputs((stamp + " Log: the log file is full; later entries are left out of it\n").c_str(), file);
        std::fclose(file);
        file = nullptr;
      } else {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fflush(file);
        written += text.size();
      }
    }
    if (!shown.empty()) std::fputs(shown.c_str(), stderr);
  }

  static constexpr std::size_t kMaxQueued = 1024;
};

DesktopLog::DesktopLog() : state_(std::make_shared<State>()) {}

DesktopLog::~DesktopLog() {
  if (!installed_) return;
  engine::Debug::SetOutput(nullptr);
  // Entries still waiting for their frames are written before the log is let go; an entry
  // being written on another thread holds the state until it is done.
  (void)engine::WaitForResolvedStacks(std::chrono::seconds(5));
}

bool DesktopLog::Open(const std::string& dataDir, std::string& error, std::size_t maxBytes) {
  std::error_code ec;
  // Absolute, so the path the terminal names still holds from another working folder.
  const fs::path current = fs::absolute(fs::path(dataDir) / kLogFileName, ec);
  if (fs::exists(current, ec)) fs::rename(current, fs::path(current).concat(".1"), ec);
  std::FILE* f = std::fopen(current.c_str(), "w");
  if (!f) {
    error = "cannot write the log file " + current.string();
    return false;
  }
  std::lock_guard lock(state_->mutex);
  state_->file = f;
  state_->path = current.string();
  state_->maxBytes = maxBytes;
  return true;
}

void DesktopLog::Install(Rules rules) {
  {
    std::lock_guard lock(state_->mutex);
    state_->rules = rules;
  }
  std::shared_ptr<State> state = state_;
  installed_ = true;
  engine::Debug::SetEntryOutput([state](engine::LogType type, const std::string& message,
                                        const engine::CapturedStack& stack) { State::Take(state, type, message, stack); });
}

const std::string& DesktopLog::path() const { return state_->path; }

std::string DesktopLog::TerminalText(engine::LogType type, const std::string& message, const std::string& stack,
                                     const Rules& rules, const std::string& logPath) {
  if (!rules.terminal || !IsProblem(type)) return {};
  std::string text;
  if (IsConfigurationServerUnreached(type, message) && !rules.verbose) {
    text = "lunder: the configuration server was not reached; the game goes on without it";
    if (!logPath.empty()) text += " (details in " + logPath + ")";
    return text + "\n";
  }
  // One line: a message of several lines shows its first, the rest is in the file.
  const std::size_t nl = message.find('\n');
  text = std::string(engine::LogTypeName(type)) + ": " + message.substr(0, nl);
  if (nl != std::string::npos && !rules.verbose) text += " [...]";
  if (rules.verbose && nl != std::string::npos) text += message.substr(nl);
  text += '\n';
  if (rules.verbose && !stack.empty()) {
    text += stack;
    if (text.back() != '\n') text += '\n';
  }
  return text;
}

std::string DesktopLog::FileText(const std::string& timestamp, engine::LogType type, const std::string& message,
                                 const std::string& stack) {
  std::string text = timestamp + " " + std::string(engine::LogTypeName(type)) + ": " + message + "\n";
  std::size_t start = 0;
  while (start < stack.size()) {
    std::size_t nl = stack.find('\n', start);
    if (nl == std::string::npos) nl = stack.size();
    if (nl > start) text += "    " + stack.substr(start, nl - start) + "\n";
    start = nl + 1;
  }
  return text;
}

}  // namespace app
