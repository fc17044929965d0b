// Fuzz target: the headless script language, parsed and then run for a bounded number of
// frames against stand-in actions, with the script's own lines fed back as trace lines.
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/Script.h"
#include "app/ScriptRunner.h"

namespace {

class NullActions : public app::ScriptActions {
 public:
  void SetFire1(bool) override {}
  void SetKey(engine::KeyCode, bool) override {}
  // Names that start with "x" find no control, as a click on a missing button would.
  bool Click(const std::string& name, std::string& error) override { return Found(name, error); }
  bool Toggle(const std::string& name, bool, std::string& error) override { return Found(name, error); }
  bool SetBot(bool, std::string&) override { return true; }
  void SetPaused(bool) override {}
  void SetScreenSize(int w, int h) override { FUZZ_CHECK(w > 0 && h > 0, "screen sizes are positive"); }
  void CommandStarted(const app::Command&) override {}

 private:
  static bool Found(const std::string& name, std::string& error) {
    if (!name.empty() && name[0] == 'x') {
      error = "no such control";
      return false;
    }
    return true;
  }
};

std::size_t LineCount(std::string_view text) {
  std::size_t n = 1;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = lunder_fuzz::AsText(data, size);
  app::ParsedScript script = app::ParseScript(text);
  const std::size_t lines = LineCount(text);
  if (!script.ok()) {
    // "line N: ..." with N a line of the script.
    FUZZ_CHECK(script.error.rfind("line ", 0) == 0, "errors name their line");
    const std::size_t n = std::stoul(script.error.substr(5));
    FUZZ_CHECK(n >= 1 && n <= lines, "the line named exists");
    FUZZ_CHECK(script.commands.empty(), "a refused script runs nothing");
    return 0;
  }
  for (const app::Command& c : script.commands)
    FUZZ_CHECK(c.line >= 1 && static_cast<std::size_t>(c.line) <= lines, "commands know their line");

  NullActions actions;
  app::ScriptRunner runner(script.commands, actions);
  // Long frames make long waits end within the bound; the script's lines double as trace.
  std::size_t start = 0;
  for (int frame = 0; frame < 400; ++frame) {
    if (runner.BeforeFrame() != app::ScriptRunner::State::RunFrame) break;
    if (start <= text.size()) {
      std::size_t nl = text.find('\n', start);
      if (nl == std::string_view::npos) nl = text.size();
      runner.Observe(std::string(text.substr(start, nl - start)));
      (void)app::TraceLineKind(text.substr(start, nl - start));
      start = nl + 1;
    }
    runner.AfterFrame(frame % 2 ? 1.0 / 60 : 30.0);
  }
  return 0;
}
