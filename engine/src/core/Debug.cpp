// The platform log. Entries are printed, traced and raised on the logging thread with no
// engine lock held, so a handler may log again.
#include "engine/Debug.h"
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include "engine/BriefLock.h"
#include "engine/Exception.h"
#include "engine/StackTrace.h"
#include "engine/Trace.h"

namespace engine {

std::string_view LogTypeName(LogType t) {
  switch (t) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

namespace {
std::atomic<bool> g_quiet{false};
thread_local int t_depth = 0;  // entries logged from inside a log handler, on this thread

// One of the two kinds of output, or none.
struct Outputs {
  Debug::Output text;
  Debug::EntryOutput entry;
};

// Copied out under the lock so an entry never waits on another thread's output call.
BriefMutex g_outputMutex;
std::shared_ptr<const Outputs> g_output;

std::shared_ptr<const Outputs> CurrentOutput() {
  std::lock_guard lock(g_outputMutex);
  return g_output;
}

std::atomic<std::size_t> g_entryHandlers{0};
// The captured stack of the entry being raised on this thread, for entry handlers.
thread_local const CapturedStack* t_entryStack = nullptr;

bool CarriesTrace(LogType type) {
  return type == LogType::Error || type == LogType::Exception || type == LogType::Assert;
}

void Write(LogType type, const std::string& message, const CapturedStack& captured) {
  auto output = CurrentOutput();
  // The frames are looked up here only for someone who reads their text now.
  const bool printing = !output && !g_quiet.load(std::memory_order_relaxed) && CarriesTrace(type);
  const bool textHandlers = Debug::logMessageReceived().Count() > g_entryHandlers.load(std::memory_order_relaxed);
  static const std::string noText;
  const bool textOutput = output && output->text;
  const std::string& stack = (textOutput || printing || textHandlers) ? captured.LogText() : noText;
  if (textOutput) {
    output->text(type, message, stack);
  } else if (output) {
    output->entry(type, message, captured);
  } else if (!g_quiet.load(std::memory_order_relaxed)) {
    std::string text;
    if (type != LogType::Log) text = std::string(LogTypeName(type)) + ": ";
    text += message;
    text += '\n';
    if (CarriesTrace(type)) text += stack;
    // One call per entry so entries from different threads do not interleave.
    std::fputs(text.c_str(), type == LogType::Log ? stdout : stderr);
  }
  if (Trace::Enabled())
    Trace::Emit("log", {{"type", std::string(LogTypeName(type))}, {"message", message}});
  // A handler that always logs would otherwise recurse until the stack runs out. One that
  // fails is logged in turn (bounded by the same depth) and spares the logging caller.
  if (t_depth >= 4) return;
  ++t_depth;
  const CapturedStack* outer = std::exchange(t_entryStack, &captured);
  Debug::logMessageReceived().RaiseEach(LogCaught, message, stack, type);
  t_entryStack = outer;
  --t_depth;
}

void Entry(LogType type, std::string_view message) {
  CapturedStack stack;
  if (CarriesTrace(type)) stack = CapturedStack::Here();
  Write(type, std::string(message), stack);
}
}  // namespace

Event<const std::string&, const std::string&, LogType>& Debug::logMessageReceived() {
  static Event<const std::string&, const std::string&, LogType> event;
  return event;
}

EventToken Debug::AddEntryHandler(EntryHandler handler) {
  ++g_entryHandlers;
  return logMessageReceived().Add(
      [handler = std::move(handler)](const std::string& message, const std::string& stack, LogType type) {
        if (t_entryStack) handler(message, *t_entryStack, type);
        else handler(message, CapturedStack::FromText(stack), type);
      });
}

void Debug::RemoveEntryHandler(EventToken token) {
  if (logMessageReceived().Remove(token)) --g_entryHandlers;
}

void Debug::Log(std::string_view m) { Entry(LogType::Log, m); }
void Debug::LogWarning(std::string_view m) { Entry(LogType::Warning, m); }
void Debug::LogError(std::string_view m) { Entry(LogType::Error, m); }
void Debug::LogAssertion(std::string_view m) { Entry(LogType::Assert, m); }
void Debug::Assert(bool condition, std::string_view m) {
  if (!condition) Entry(LogType::Assert, m);
}

void Debug::LogException(const Exception& e) {
  std::string message = e.TypeName() + ": " + e.Message();
  // Never thrown: the stack is where it is logged.
  CapturedStack stack;
  if (const CapturedStack* thrown = e.ThrowSite()) stack = *thrown;
  else if (e.LogStackTrace()) stack = CapturedStack::FromText(*e.LogStackTrace());
  else stack = CapturedStack::Here();
  Write(LogType::Exception, message, stack);
}

void Debug::SetQuiet(bool quiet) { g_quiet = quiet; }

void Debug::SetOutput(Output output) {
  auto next = output ? std::make_shared<const Outputs>(Outputs{std::move(output), nullptr}) : nullptr;
  std::lock_guard lock(g_outputMutex);
  g_output = std::move(next);
}

void Debug::SetEntryOutput(EntryOutput output) {
  auto next = output ? std::make_shared<const Outputs>(Outputs{nullptr, std::move(output)}) : nullptr;
  std::lock_guard lock(g_outputMutex);
  g_output = std::move(next);
}

}  // namespace engine
