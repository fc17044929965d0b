// The window as a module of its own: a headless lunder maps none of the window's libraries;
// a windowed one loads the module from beside the program or from where an install puts it;
// a missing or broken module is a logged error and exit code 1, as a window that cannot open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "GameRun.h"
#include "Process.h"
#include "Xvfb.h"
#include "support/LoopbackServer.h"

extern char** environ;

namespace apptest {
namespace {

namespace fs = std::filesystem;

const char kModule[] = "lunder-window.so";

fs::path BuiltModule() { return fs::path(LunderExe()).parent_path() / kModule; }

// The built program at `to`: a hard link where the file system allows one (the program's
// own path is what it looks beside), a copy elsewhere.
void PlaceProgram(const fs::path& to) {
  fs::create_directories(to.parent_path());
  std::error_code ec;
  fs::create_hard_link(LunderExe(), to, ec);
  if (ec) fs::copy_file(LunderExe(), to);
}

TEST(WindowModule, AHeadlessRunMapsNoneOfTheWindowsLibraries) {
  const std::string dir = FreshDir("module-headless");
  const std::string data = dir + "/data";
  // Paced to the clock, so it is still running when its memory map is read.
  const std::string trace = dir + "/trace.jsonl";
  const std::vector<std::string> argv = {LunderExe(), "--headless", "--realtime", "--frames", "1800", "--seed", "1",
                                         "--data-dir", data, "--trace", trace};
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&files);

  // An event of a later frame than the first (1, 1x, 1xx...): the frames are under way, so the
  // run is past the loader and has started everything a headless game starts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadText(trace).find("{\"f\":1") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string maps = ReadText("/proc/" + std::to_string(pid) + "/maps");
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);

  ASSERT_NE(maps.find("libsqlite3"), std::string::npos) << "the run's memory map was not read:\n" << maps;
  for (const char* library : {"SDL2", "libGL", "libOpenGL", "libGLdispatch", "libfreetype", "libpulse", kModule})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped:\n" << maps;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(WindowModule, TheProgramFindsTheModuleBesideItAndWhereAnInstallPutsIt) {
  harness::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string dir = FreshDir("module-places");
  lunder_test::RefusingPort port;
  const std::string settings = WriteSettingsForPort(dir, port.port(), "integration-window-module");

  // The build tree as it is, and a copy laid out as an install (<prefix>/bin, <prefix>/lib/lunder).
  const fs::path installed = fs::path(dir) / "usr";
  PlaceProgram(installed / "bin" / "lunder");
  fs::create_directories(installed / "lib" / "lunder");
  fs::copy_file(BuiltModule(), installed / "lib" / "lunder" / kModule);
  for (const auto& [name, program] : {std::pair<std::string, std::string>{"build-tree", LunderExe()},
                                      {"installed", (installed / "bin" / "lunder").string()}}) {
    SCOPED_TRACE(name);
    const std::string shot = dir + "/" + name + ".png";
    const ProcessResult r =
        RunProcess({program, "--screenshot", "0.25", shot, "--size", "240x426", "--data-dir", dir + "/" + name,
                    "--seed", "1", "--consent", "not-required", "--settings", settings},
                   180);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(shot).substr(0, 4), "\x89PNG") << "no picture from the window: " << r.err;
  }
}

TEST(WindowModule, AMissingOrBrokenModuleIsALoggedErrorAndExitCode1) {
  // A display is named, so the program asks for a window; none of these gets as far as
  // connecting to it.
  setenv("DISPLAY", ":lunder-test-no-display", 1);
  const std::string dir = FreshDir("module-broken");
  struct Case {
    const char* name;
    std::string module;   // what lies where the module belongs; empty: nothing
    std::string message;  // the error, with the place it names
  };
  const Case cases[] = {
      {"missing", "", "is not installed (looked in "},
      {"not-a-library", "not a shared object\n", "cannot load the window module "},
      {"no-entry-point", LUNDER_TEST_NOT_A_WINDOW, "is not lunder's window module (it has no lunder_run_window)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path bin = fs::path(dir) / c.name / "bin";
    PlaceProgram(bin / "lunder");
    const fs::path module = bin / kModule;
    if (c.module == LUNDER_TEST_NOT_A_WINDOW) fs::copy_file(c.module, module);
    else if (!c.module.empty()) std::ofstream(module, std::ios::binary) << c.module;
    const std::string data = (fs::path(dir) / c.name / "data").string();
    const ProcessResult r = RunProcess({(bin / "lunder").string(), "--seed", "1", "--data-dir", data, "--consent",
                                        "not-required", "--settings", WriteSettingsForPort(dir, 9, "x")});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(module.string()), std::string::npos) << "the place is not named: " << r.err;
    EXPECT_NE(ReadText(data + "/lunder.log").find("Error: Window: "), std::string::npos) << "not in the log";
  }
}

}  // namespace
}  // namespace apptest
