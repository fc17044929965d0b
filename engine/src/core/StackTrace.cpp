// Stack-trace capture and its two text shapes. Frames are resolved once and kept by
// address; the capture machinery's own frames (and the log's) are left out of every trace.
#include "engine/StackTrace.h"
#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#include <gelf.h>
#include <malloc.h>
#include <unistd.h>
#include <unwind.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <shared_mutex>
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
  for (std::string_view p : {"engine::CaptureLogStackTrace", "engine::CaptureExceptionStackTrace",
                             "engine::detail::", "engine::Debug::", "engine::Exception::CaptureStackTrace",
                             "engine::CapturedStack::", "engine::LogCaught", "void engine::CallGuarded<",
                             "void engine::Throw<",
                             "engine::(anonymous namespace)::Entry", "engine::(anonymous namespace)::Write"})
    if (n.substr(0, p.size()) == p) return true;
  return false;
}

bool IsProcessStart(std::string_view n) {
  return n.substr(0, 12) == "__libc_start" || n == "_start";
}

// Symbol lookups. A return address is resolved once and kept: a program has only so many
// of them, so the table stays bounded. Lookups read only what they need of the module that
// holds the address: its symbol table for the name and, for a module built with line
// information, the line table of the one compilation unit around it. Nothing else of the
// debug information is read, so the first error of a run does not stall on loading it all,
// and the memory it would take is never spent.
struct Resolved {
  std::string name;                    // demangled; empty when the address has no symbol
  std::string logLine, exceptionLine;  // the frame in both trace shapes, made once
  bool machinery = false, processStart = false;
};

// A routine's body is compiled into a resume function named after the routine's frame
// type, "...30_ZN4Game7Spawner5BlinkEi.Frame.actor", with the routine's own symbol inside
// (the number counts it through ".Frame"). That inner symbol is the name worth showing.
std::string_view RoutineSymbol(std::string_view s) {
  for (std::string_view suffix : {std::string_view(".Frame.actor"), std::string_view(".Frame.destroy")}) {
    if (s.size() <= suffix.size() || !s.ends_with(suffix)) continue;
    const std::string_view body = s.substr(0, s.size() - suffix.size());
    for (std::size_t z = body.rfind("_Z"); z != std::string_view::npos && z > 0; z = body.rfind("_Z", z - 1)) {
      const std::size_t wanted = body.size() - z + std::string_view(".Frame").size();
      std::size_t length = 0, scale = 1;
      for (std::size_t d = z; d > 0 && body[d - 1] >= '0' && body[d - 1] <= '9' && scale <= 1000000; --d) {
        length += static_cast<std::size_t>(body[d - 1] - '0') * scale;
        scale *= 10;
        if (length == wanted) return body.substr(z);
      }
    }
  }
  return {};
}

// "_ZN4game3RunEv@@VERSION" → "game::Run()"; plain C names stay as they are.
std::string Demangle(const char* symbol) {
  std::string_view s(symbol);
  if (auto at = s.find('@'); at != std::string_view::npos) s = s.substr(0, at);
  if (std::string_view routine = RoutineSymbol(s); !routine.empty()) s = routine;
  std::string mangled(s);
  if (mangled.rfind("_Z", 0) != 0) return mangled;
  int status = 0;
  char* text = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !text) return mangled;
  std::string out(text);
  std::free(text);
  return out;
}

// Files of the program itself are shown relative to its source tree (the build maps the
// tree's folder away); what is left of the mapping is a leading "./".
std::string ShownFile(const char* file) {
  std::string_view f(file ? file : "");
  while (f.rfind("./", 0) == 0) f.remove_prefix(2);
  return std::string(f);
}

class FrameResolver {
 public:
  static FrameResolver& Get() {
    // Never destroyed: logging may happen while statics are torn down at exit.
    static FrameResolver* resolver = new FrameResolver();
    return *resolver;
  }

  // The entry of an address seen before, or null; never looks anything up.
  const Resolved* Find(const void* address) {
    std::shared_lock lock(mutex_);
    return FindHeld(address);
  }
  // The same while the caller holds the table's lock, shared: one lock for a whole capture,
  // as every thread that logs takes it, and each taking passes its cache line around.
  std::shared_lock<std::shared_mutex> Share() { return std::shared_lock(mutex_); }
  const Resolved* FindHeld(const void* address) const {
    auto it = cache_.find(address);
    return it == cache_.end() ? nullptr : &it->second;
  }

  // The entry of an address Find did not know (another thread may have added it since),
  // stable for the life of the process.
  const Resolved& Resolve(const void* address) {
    std::unique_lock lock(mutex_);
    auto it = cache_.find(address);
    if (it == cache_.end()) it = cache_.emplace(address, Lookup(address)).first;
    return it->second;
  }

  // Ends the lookup session once a capture's new frames are found. What was found is kept
  // by address; the symbol and line tables read for it, and the mapped file pages they
  // came from, would otherwise stay as the program's memory for good. A later capture
  // from a new place starts a session again (about a millisecond).
  void EndSession() {
    std::unique_lock lock(mutex_);
    if (!dwfl_) return;
    dwfl_end(dwfl_);
    dwfl_ = nullptr;
    reported_ = false;
    modulesWithLines_.clear();
    malloc_trim(0);
  }

 private:
  // Modules loaded since the last look are found by looking again, once per unknown address.
  Dwfl_Module* ModuleOf(Dwarf_Addr a) {
    if (!dwfl_) {
      static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                               &debugInfoPath_};
      dwfl_ = dwfl_begin(&callbacks);
      if (!dwfl_) return nullptr;
      reported_ = false;
    }
    if (reported_) {
      if (Dwfl_Module* m = dwfl_addrmodule(dwfl_, a)) return m;
    }
    dwfl_report_begin(dwfl_);
    const bool ok = dwfl_linux_proc_report(dwfl_, getpid()) == 0;
    dwfl_report_end(dwfl_, nullptr, nullptr);
    reported_ = ok;
    modulesWithLines_.clear();  // modules may have been reported anew
    return ok ? dwfl_addrmodule(dwfl_, a) : nullptr;
  }

  // Only modules that carry their own line tables (the program, built with them) are asked
  // for lines; installed system libraries are stripped, and reading their separate debug
  // files would cost more than a whole report.
  bool HasOwnLines(Dwfl_Module* m) {
    auto it = modulesWithLines_.find(m);
    if (it != modulesWithLines_.end()) return it->second;
    bool lines = false;
    Dwarf_Addr bias = 0;
    if (Elf* elf = dwfl_module_getelf(m, &bias)) {
      std::size_t names = 0;
      if (elf_getshdrstrndx(elf, &names) == 0) {
        for (Elf_Scn* scn = nullptr; (scn = elf_nextscn(elf, scn)) != nullptr;) {
          GElf_Shdr header;
          if (!gelf_getshdr(scn, &header)) continue;
          const char* n = elf_strptr(elf, names, header.sh_name);
          if (n && std::strcmp(n, ".debug_line") == 0) {
            lines = true;
            break;
          }
        }
      }
    }
    modulesWithLines_.emplace(m, lines);
    return lines;
  }

  // The compilation unit around `pc`: from the address ranges table, or, for a build
  // that leaves that table out (clang does by default), from each unit's own ranges.
  static bool UnitOf(Dwarf* dwarf, Dwarf_Addr pc, Dwarf_Die& cu) {
    if (dwarf_addrdie(dwarf, pc, &cu)) return true;
    Dwarf_Off offset = 0, next = 0;
    std::size_t headerSize = 0;
    while (dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
      if (dwarf_offdie(dwarf, offset + headerSize, &cu) && dwarf_haspc(&cu, pc) == 1) return true;
      offset = next;
    }
    return false;
  }

  // The line of the call: where code of other functions was inlined into the frame's
  // function, the place in the frame's own function that the outermost of them came from,
  // so the line shown always belongs to the function named.
  void LineOf(Dwfl_Module* m, Dwarf_Addr address, std::string& file, unsigned& line) {
    Dwarf_Addr bias = 0;
    Dwarf* dwarf = dwfl_module_getdwarf(m, &bias);
    Dwarf_Die cu;
    if (!dwarf || !UnitOf(dwarf, address - bias, cu)) return;
    const Dwarf_Addr pc = address - bias;
    Dwarf_Die* scopes = nullptr;
    const int n = dwarf_getscopes(&cu, pc, &scopes);
    int outer = -1;
    for (int i = 0; i < n; ++i)
      if (dwarf_tag(&scopes[i]) == DW_TAG_inlined_subroutine) outer = i;
    bool found = false;
    if (outer >= 0) {
      Dwarf_Attribute attr;
      Dwarf_Word fileIndex = 0, callLine = 0;
      Dwarf_Files* files = nullptr;
      std::size_t fileCount = 0;
      if (dwarf_formudata(dwarf_attr(&scopes[outer], DW_AT_call_file, &attr), &fileIndex) == 0 &&
          dwarf_formudata(dwarf_attr(&scopes[outer], DW_AT_call_line, &attr), &callLine) == 0 &&
          dwarf_getsrcfiles(&cu, &files, &fileCount) == 0 && fileIndex < fileCount) {
        file = ShownFile(dwarf_filesrc(files, fileIndex, nullptr, nullptr));
        line = static_cast<unsigned>(callLine);
        found = true;
      }
    }
    std::free(scopes);
    if (found) return;
    if (Dwarf_Line* l = dwarf_getsrc_die(&cu, pc)) {
      int lineNo = 0;
      if (const char* f = dwarf_linesrc(l, nullptr, nullptr); f && dwarf_lineno(l, &lineNo) == 0) {
        file = ShownFile(f);
        line = static_cast<unsigned>(lineNo);
      }
    }
  }

  Resolved Lookup(const void* address) {
    Resolved r;
    const auto a = reinterpret_cast<Dwarf_Addr>(address);
    std::string file;
    unsigned line = 0;
    if (Dwfl_Module* m = a ? ModuleOf(a) : nullptr) {
      if (const char* symbol = dwfl_module_addrname(m, a)) r.name = Demangle(symbol);
      r.machinery = IsMachinery(r.name);
      r.processStart = IsProcessStart(r.name);
      // Each address is a return address; the call itself is the byte before it.
      // Resolving the return address can land on the next line, or on code with no line.
      // Lines of frames never shown are not looked up: that is a whole unit's line table.
      if (!r.machinery && !r.processStart && HasOwnLines(m)) LineOf(m, a - 1, file, line);
    }
    std::string shown = r.name;
    if (shown.empty()) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "0x%zx", reinterpret_cast<std::size_t>(address));
      shown = buf;
    }
    r.logLine = FormatLogFrame(shown, file, line) + "\n";
    r.exceptionLine = FormatExceptionFrame(shown, file, line);
    return r;
  }

  std::shared_mutex mutex_;
  std::unordered_map<const void*, Resolved> cache_;
  Dwfl* dwfl_ = nullptr;
  bool reported_ = false;
  char* debugInfoPath_ = nullptr;
  std::unordered_map<Dwfl_Module*, bool> modulesWithLines_;
};

// The calling thread's return addresses, innermost first. The unwinder is asked directly:
// a sanitizer's stand-in for backtrace() would add a frame of its own.
_Unwind_Reason_Code OnFrame(_Unwind_Context* context, void* frames) {
  auto& out = *static_cast<std::vector<void*>*>(frames);
  if (out.size() >= (1u << 16)) return _URC_END_OF_STACK;
  if (const _Unwind_Ptr ip = _Unwind_GetIP(context)) out.push_back(reinterpret_cast<void*>(ip));
  return _URC_NO_REASON;
}

std::vector<void*> CaptureAddresses() {
  std::vector<void*> frames;
  frames.reserve(64);
  _Unwind_Backtrace(OnFrame, &frames);
  return frames;
}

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

namespace {

// Both text shapes of captured addresses. Frames are resolved in order and only as far as
// the trace goes: what lies below the program's entry is never looked at. Without
// `lookUp`, gives up (false) at the first frame not seen before.
bool FormatFrames(const std::vector<void*>& addresses, int skip, std::string* logShape, std::string* exceptionShape,
                  bool lookUp) {
  FrameResolver& resolver = FrameResolver::Get();
  bool lookedUp = false;
  std::shared_lock<std::shared_mutex> shared;
  if (!lookUp) shared = resolver.Share();
  auto frame = [&](std::size_t i) -> const Resolved* {
    if (!lookUp) return resolver.FindHeld(addresses[i]);
    if (const Resolved* known = resolver.Find(addresses[i])) return known;
    lookedUp = true;
    return &resolver.Resolve(addresses[i]);
  };
  struct SessionEnd {
    FrameResolver& resolver;
    const bool& lookedUp;
    ~SessionEnd() {
      if (lookedUp) resolver.EndSession();
    }
  } sessionEnd{resolver, lookedUp};
  std::size_t i = 0;
  for (; i < addresses.size(); ++i) {
    const Resolved* f = frame(i);
    if (!f) return false;
    if (!f->machinery) break;
  }
  i += static_cast<std::size_t>(std::max(skip, 0));
  for (; i < addresses.size(); ++i) {
    const Resolved* f = frame(i);
    if (!f) return false;
    if (f->processStart) break;
    if (logShape) *logShape += f->logLine;
    if (exceptionShape) {
      if (!exceptionShape->empty()) *exceptionShape += "\n";
      *exceptionShape += f->exceptionLine;
    }
    if (f->name == "main") break;  // the process's start code below it is never shown
  }
  return true;
}

// The one thread that looks frames up for captures handed over with WhenResolved.
class StackWorker {
 public:
  static StackWorker& Get() {
    static StackWorker* worker = new StackWorker();  // never destroyed, as the resolver
    return *worker;
  }

  void Submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (!started_) {
      std::thread([this] { Run(); }).detach();  // lives as long as the process
      started_ = true;
    }
    ++submitted_;
    queue_.push_back(std::move(job));
    ready_.notify_one();
  }

  bool Wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = submitted_;
    return done_.wait_for(lock, limit, [&] { return finished_ >= target; });
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty(); });
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      try {
        job();
      } catch (...) {
        // A continuation's failure is its own; the next capture still gets its turn.
      }
      {
        std::lock_guard lock(mutex_);
        ++finished_;
      }
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_, done_;
  std::deque<std::function<void()>> queue_;
  std::uint64_t submitted_ = 0, finished_ = 0;
  bool started_ = false;
};

}  // namespace

void CaptureStackTraces(int skip, std::string* logShape, std::string* exceptionShape) {
  FormatFrames(CaptureAddresses(), skip, logShape, exceptionShape, true);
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

struct CapturedStack::State {
  std::vector<void*> addresses;
  int skip = 0;
  std::mutex mutex;
  std::atomic<bool> done{false};
  std::string text;
};

CapturedStack CapturedStack::Here(int skip) {
  CapturedStack out;
  out.state_ = std::make_shared<State>();
  out.state_->addresses = detail::CaptureAddresses();
  out.state_->skip = skip;
  return out;
}

CapturedStack CapturedStack::FromText(std::string logText) {
  CapturedStack out;
  out.state_ = std::make_shared<State>();
  out.state_->text = std::move(logText);
  out.state_->done = true;
  return out;
}

// The text, made the first time it can be: with `lookUp`, always; without, only when every
// frame was seen before (else null).
const std::string* CapturedStack::Text(bool lookUp) const {
  static const std::string none;
  if (!state_) return &none;
  if (state_->done.load(std::memory_order_acquire)) return &state_->text;
  std::lock_guard lock(state_->mutex);
  if (!state_->done.load(std::memory_order_relaxed)) {
    std::string text;
    if (!detail::FormatFrames(state_->addresses, state_->skip, &text, nullptr, lookUp)) return nullptr;
    state_->text = std::move(text);
    state_->done.store(true, std::memory_order_release);
  }
  return &state_->text;
}

const std::string& CapturedStack::LogText() const { return *Text(true); }
const std::string* CapturedStack::TryLogText() const { return Text(false); }

std::string CapturedStack::ExceptionText() const {
  std::string out;
  if (state_ && !state_->addresses.empty())
    detail::FormatFrames(state_->addresses, state_->skip, nullptr, &out, true);
  return out;
}

void CapturedStack::WhenResolved(std::function<void(const std::string&)> then) const {
  detail::StackWorker::Get().Submit([stack = *this, then = std::move(then)] { then(stack.LogText()); });
}

bool WaitForResolvedStacks(std::chrono::milliseconds limit) { return detail::StackWorker::Get().Wait(limit); }

}  // namespace engine
