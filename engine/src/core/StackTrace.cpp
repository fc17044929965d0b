// Stack-trace capture and its two text shapes. Frames are resolved on one long-lived
// thread and kept by address; the capture machinery's own frames (and the log's) are left
// out of every trace.
#include "engine/StackTrace.h"
#include <boost/stacktrace.hpp>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

namespace detail {
namespace {

struct ParsedName {
  std::string klass;   // "VantorGames.GameManager", or "" for a free function
  std::string method;  // "KillPlayer"
  std::string args;    // "(int, float)"
};

bool Opens(char c) { return c == '(' || c == '<' || c == '[' || c == '{'; }
bool Closes(char c) { return c == ')' || c == '>' || c == ']' || c == '}'; }

std::string Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

// Characters the report parsers split on must not appear inside a name or argument list.
std::string Clean(std::string s) {
  s = ReplaceAll(std::move(s), "(anonymous namespace)", "anonymous");
  s = ReplaceAll(std::move(s), "::", ".");
  for (char& c : s)
    if (c == ':') c = '.';
  return s;
}

// Splits a demangled C++ name ("void ns::A::f<int>(int) const") into class, method and
// arguments. Never fails: whatever it cannot read becomes the method name.
ParsedName Parse(std::string_view name) {
  ParsedName out;
  std::string s(name);
  for (std::size_t p; (p = s.find("[abi:")) != std::string::npos;) {
    auto close = s.find(']', p);
    s.erase(p, close == std::string::npos ? std::string::npos : close - p + 1);
  }
  // Suffixes the compiler adds after the parameter list.
  for (bool again = true; again;) {
    again = false;
    for (std::string_view suf : {" const", " volatile", " &&", " &", " noexcept"}) {
      if (s.size() > suf.size() && s.compare(s.size() - suf.size(), suf.size(), suf) == 0) {
        s.resize(s.size() - suf.size());
        again = true;
      }
    }
    if (!s.empty() && s.back() == ']') {  // " [clone .cold]", "[abi:cxx11]"
      auto open = s.rfind('[');
      if (open != std::string::npos) {
        s.resize(open);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        again = true;
      }
    }
  }
  // The parameter list: the bracket group that ends the name.
  std::string qualified = s;
  std::string args = "()";
  if (!s.empty() && s.back() == ')') {
    int depth = 0;
    for (std::size_t i = s.size(); i-- > 0;) {
      if (Closes(s[i])) ++depth;
      else if (Opens(s[i]) && --depth == 0) {
        args = s.substr(i);
        qualified = s.substr(0, i);
        break;
      }
    }
  }
  // A leading return type (templates): the last top-level space separates it.
  {
    int depth = 0;
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < qualified.size(); ++i) {
      char c = qualified[i];
      if (Opens(c)) ++depth;
      else if (Closes(c)) --depth;
      else if (c == ' ' && depth == 0 && qualified.compare(0, i, "operator") != 0 &&
               (i < 8 || qualified.compare(i - 8, 8, "operator") != 0))
        cut = i;
    }
    if (cut != std::string::npos) qualified = qualified.substr(cut + 1);
  }
  // Scope parts at top level.
  std::vector<std::string> parts;
  {
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < qualified.size(); ++i) {
      char c = qualified[i];
      if (Opens(c)) ++depth;
      else if (Closes(c)) --depth;
      else if (depth == 0 && c == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
        parts.push_back(qualified.substr(start, i - start));
        start = i + 2;
        ++i;
      }
    }
    parts.push_back(qualified.substr(start));
  }
  out.method = Clean(Trim(parts.back()));
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!out.klass.empty()) out.klass += '.';
    out.klass += Clean(Trim(parts[i]));
  }
  std::string a = Clean(args);
  out.args = a.empty() ? "()" : a;
  if (out.method.empty()) out.method = "?";
  return out;
}

// Frames of the capture machinery itself, and of the log and the exception code that call
// it, left out of every trace.
bool IsMachinery(std::string_view n) {
  for (std::string_view p : {"boost::stacktrace::", "engine::CaptureLogStackTrace", "engine::CaptureExceptionStackTrace",
                             "engine::detail::", "engine::Debug::", "engine::Exception::CaptureStackTrace",
                             "engine::WarmUpStackTraces", "engine::LogCaught", "void engine::CallGuarded<",
                             "void engine::Throw<",
                             "engine::(anonymous namespace)::Entry", "engine::(anonymous namespace)::Write"})
    if (n.substr(0, p.size()) == p) return true;
  return false;
}

bool IsProcessStart(std::string_view n) {
  return n.substr(0, 12) == "__libc_start" || n == "_start";
}

// Symbol lookups. Boost's libbacktrace backend keeps one symbol state per thread that
// resolves a frame, loaded on first use (tens of MB with debug information) and never
// freed: resolving on each logging thread cost every new thread that much memory for good.
// So lookups happen on one long-lived thread, and what it found is kept by address (a
// program has only so many return addresses, so the table stays bounded).
struct Resolved {
  std::string name;                 // demangled; empty when the address has no symbol
  std::string logLine, exceptionLine;  // the frame in both trace shapes, made once
};

class FrameResolver {
 public:
  static FrameResolver& Get() {
    // Never destroyed: logging may happen while statics are torn down at exit.
    static FrameResolver* resolver = new FrameResolver();
    return *resolver;
  }

  std::vector<Resolved> Resolve(const std::vector<const void*>& addresses) {
    std::vector<const void*> missing;
    {
      std::lock_guard lock(cacheMutex_);
      for (const void* a : addresses)
        if (!cache_.count(a)) missing.push_back(a);
    }
    if (!missing.empty()) {
      std::unique_lock lock(jobMutex_);
      if (!started_) {
        std::thread([this] { Run(); }).detach();  // lives as long as the process
        started_ = true;
      }
      const std::uint64_t ticket = ++submitted_;
      queue_.push_back(std::move(missing));
      jobReady_.notify_one();
      jobDone_.wait(lock, [&] { return finished_ >= ticket; });
    }
    std::vector<Resolved> out;
    out.reserve(addresses.size());
    std::lock_guard lock(cacheMutex_);
    for (const void* a : addresses) out.push_back(cache_.at(a));
    return out;
  }

 private:
  void Run() {
    for (;;) {
      std::vector<const void*> job;
      {
        std::unique_lock lock(jobMutex_);
        jobReady_.wait(lock, [&] { return !queue_.empty(); });
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      for (const void* a : job) {
        {
          std::lock_guard lock(cacheMutex_);
          if (cache_.count(a)) continue;
        }
        // Each address is a return address; the call itself is the byte before it.
        // Resolving the return address can land on the next line, or on code with no line.
        Resolved r;
        r.name = boost::stacktrace::frame(a).name();
        boost::stacktrace::frame call(a ? static_cast<const char*>(a) - 1 : a);
        const std::string file = call.source_file();
        const auto line = static_cast<unsigned>(call.source_line());
        std::string shown = r.name;
        if (shown.empty()) {
          char buf[32];
          std::snprintf(buf, sizeof buf, "0x%zx", reinterpret_cast<std::size_t>(a));
          shown = buf;
        }
        r.logLine = FormatLogFrame(shown, file, line);
        r.exceptionLine = FormatExceptionFrame(shown, file, line);
        std::lock_guard lock(cacheMutex_);
        cache_.emplace(a, std::move(r));
      }
      {
        std::lock_guard lock(jobMutex_);
        ++finished_;
      }
      jobDone_.notify_all();
    }
  }

  std::mutex cacheMutex_;
  std::unordered_map<const void*, Resolved> cache_;
  std::mutex jobMutex_;
  std::condition_variable jobReady_, jobDone_;
  std::deque<std::vector<const void*>> queue_;
  std::uint64_t submitted_ = 0, finished_ = 0;
  bool started_ = false;
};

}  // namespace

std::string FormatLogFrame(std::string_view demangled, std::string_view file, unsigned line) {
  ParsedName p = Parse(demangled);
  std::string out = (p.klass.empty() ? std::string("<Module>") : p.klass) + ":" + p.method + " " + p.args;
  if (!file.empty()) out += " (at " + std::string(file) + ":" + std::to_string(line) + ")";
  return out;
}

std::string FormatExceptionFrame(std::string_view demangled, std::string_view file, unsigned line) {
  ParsedName p = Parse(demangled);
  std::string out = "  at " + (p.klass.empty() ? std::string("<Module>") : p.klass) + "." + p.method + " " + p.args +
                    " [0x0] in ";
  if (file.empty()) out += "<filename unknown>:0";
  else out += std::string(file) + ":" + std::to_string(line);
  return out;
}

void CaptureStackTraces(int skip, std::string* logShape, std::string* exceptionShape) {
  boost::stacktrace::stacktrace st;
  std::vector<const void*> addresses;
  addresses.reserve(st.size());
  for (const auto& f : st) addresses.push_back(f.address());
  const std::vector<Resolved> frames = FrameResolver::Get().Resolve(addresses);
  std::size_t i = 0;
  while (i < frames.size() && IsMachinery(frames[i].name)) ++i;
  i += static_cast<std::size_t>(std::max(skip, 0));
  for (; i < frames.size(); ++i) {
    const Resolved& f = frames[i];
    if (IsProcessStart(f.name)) break;
    if (logShape) *logShape += f.logLine + "\n";
    if (exceptionShape) {
      if (!exceptionShape->empty()) *exceptionShape += "\n";
      *exceptionShape += f.exceptionLine;
    }
  }
}

}  // namespace detail

std::string CaptureLogStackTrace(int skip) {
  std::string out;
  detail::CaptureStackTraces(skip, &out, nullptr);
  return out;
}

std::string CaptureExceptionStackTrace(int skip) {
  std::string out;
  detail::CaptureStackTraces(skip, nullptr, &out);
  return out;
}

void WarmUpStackTraces() {
  static std::once_flag once;
  std::call_once(once, [] { (void)CaptureLogStackTrace(); });
}

}  // namespace engine
