// The lunder program: process set-up, scene choice, and the headless loop.
// Both front ends run the same scene and the same RunControl; only who steps frames differs.
#include "app/Host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/DesktopLog.h"
#include "app/Hooks.h"
#include "app/Options.h"
#include "app/ScriptRunner.h"
#include "app/ShownText.h"
#include "app/TraceHub.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/InputFile.h"
#include "engine/Trace.h"
#include "engine/World.h"

#ifdef LUNDER_HAS_PLATFORM
#include "platform/AdMediationStandIn.h"
#include "platform/ConsentStandIn.h"
#include "game/general/CreditWallet.h"
#include "platform/DataFolderLock.h"
#include "platform/Http.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#endif
#ifdef LUNDER_HAS_TOOLKIT
#include "ostrel/ToolkitManager.h"
#endif
#ifdef LUNDER_HAS_GAME
#include "game/general/CreditWallet.h"
#include "platform/RunStore.h"
#include "game/replay/ReplaySystem.h"
#include "game/scene/GameEntry.h"
#endif
#ifdef LUNDER_HAS_FRONTEND
#include "frontend/Frontend.h"
#endif

#ifndef LUNDER_ASSET_DIR
#define LUNDER_ASSET_DIR "assets"
#endif
#ifndef LUNDER_VERSION
#define LUNDER_VERSION "1.0.0"
#endif

namespace fs = std::filesystem;

namespace app {

// ===================================================================================
// The run's frame boundary
// ===================================================================================

bool RunControl::BeforeFrame() {
  if (drivers_.stop && drivers_.stop->load()) return false;
  // A trace asked for and lost: the run would only claim what nobody can read.
  if (drivers_.trace && drivers_.trace->Failed()) return false;
  if (engine::Application::isQuitting()) return false;
  if (drivers_.frameLimit && outcome_.frames >= *drivers_.frameLimit) return false;

  if (drivers_.script && !scriptDone_) {
    switch (drivers_.script->BeforeFrame()) {
      case ScriptRunner::State::RunFrame:
        break;
      case ScriptRunner::State::Failed:
        outcome_.exitCode = kExitUsage;
        outcome_.message = drivers_.script->error();
        return false;
      case ScriptRunner::State::Finished:
        scriptDone_ = true;
        if (drivers_.script->quitCommanded()) return false;
        break;
    }
  }
  const bool scriptOpen = drivers_.script && !scriptDone_;
  const bool botOpen = drivers_.autoplayFinished && !drivers_.autoplayFinished();
  const bool driven = drivers_.script || drivers_.autoplayFinished;
  return !driven || scriptOpen || botOpen;
}

void RunControl::AfterFrame(double unscaledSeconds) {
  ++outcome_.frames;
  if (drivers_.script && !scriptDone_) drivers_.script->AfterFrame(unscaledSeconds);
  if (drivers_.trace) drivers_.trace->Flush();
}

namespace {

// Sleeps so paced frames follow the clock at the headless frame rate. A run that falls far
// behind starts afresh instead of racing to catch up.
class FramePacer {
 public:
  void BeforeFrame(bool pace) {
    using namespace std::chrono;
    if (!pace) {
      anchored_ = false;
      return;
    }
    const auto frame = duration_cast<steady_clock::duration>(duration<double>(kHeadlessFrameSeconds));
    const auto now = steady_clock::now();
    if (!anchored_ || now - (anchor_ + frame * count_) > milliseconds(250)) {
      anchored_ = true;
      anchor_ = now;
      count_ = 0;
    }
    const auto target = anchor_ + frame * count_;
    ++count_;
    if (target > now) std::this_thread::sleep_until(target);
  }

 private:
  bool anchored_ = false;
  std::chrono::steady_clock::time_point anchor_;
  std::int64_t count_ = 0;
};

}  // namespace

RunOutcome RunHeadless(engine::World& world, const RunDrivers& drivers) {
  RunControl control(drivers);
  FramePacer pacer;
  const float dt = static_cast<float>(kHeadlessFrameSeconds);
  while (control.BeforeFrame()) {
    pacer.BeforeFrame(drivers.realtime || world.ExternalWaitsPending() > 0);
    world.Step(dt);
    control.AfterFrame(kHeadlessFrameSeconds);
  }
  return control.outcome();
}

// ===================================================================================
// What the script's commands do to this program
// ===================================================================================

namespace {

class WorldActions final : public ScriptActions {
 public:
  explicit WorldActions(engine::World& world) : world_(world) {}

  void SetFire1(bool down) override { engine::InputFeed::SetButton("Fire1", down); }
  void SetKey(engine::KeyCode key, bool down) override { engine::InputFeed::SetKey(key, down); }

  bool Click(const std::string& name, std::string& error) override {
    const auto& hook = Ui().click;
    if (!hook) {
      error = "no button '" + name + "'";
      return false;
    }
    std::string why;
    if (hook(name, &why)) return true;
    error = why.empty() ? "no active, interactable button '" + name + "'" : why;
    return false;
  }

  bool Toggle(const std::string& name, bool on, std::string& error) override {
    const auto& hook = Ui().toggle;
    if (!hook) {
      error = "no toggle '" + name + "'";
      return false;
    }
    std::string why;
    if (hook(name, on, &why)) return true;
    error = why.empty() ? "no active toggle '" + name + "'" : why;
    return false;
  }

  bool SetBot(bool on, std::string& error) override {
#ifdef LUNDER_HAS_GAME
    VantorGames::SetBotJumping(world_, on);
    return true;
#else
    error = "the bot needs the game, and this build has none yet";
    return false;
#endif
  }

  void SetPaused(bool paused) override {
    world_.SetApplicationPaused(paused);
#ifdef LUNDER_HAS_PLATFORM
    // A paused phone app may be killed without warning; keep what was stored.
    if (paused) {
      platform::PlayerPrefs::Flush();
      VantorGames::CreditWallet::Flush();
    }
#endif
  }
  void SetScreenSize(int width, int height) override { engine::Screen::SetSize(width, height); }

  void CommandStarted(const Command& cmd) override {
    if (!engine::Trace::Enabled()) return;
    engine::Trace::Emit("script", {{"line", cmd.line}, {"command", cmd.text}});
  }

 private:
  engine::World& world_;
};

// ===================================================================================
// Process set-up
// ===================================================================================

std::atomic<bool> g_stopRequested{false};
bool g_stdoutWasClosed = false;

// Started with standard input, output or error closed, the next file opened would take that
// number, and whatever is printed would land in it (a store, a trace). Each is held by
// /dev/null instead; a closed standard output is remembered for `--trace -`.
void PlugClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) g_stdoutWasClosed = true;
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

extern "C" void OnStopSignal(int) { g_stopRequested.store(true); }

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

#ifdef LUNDER_HAS_FRONTEND
bool HasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}
#endif

// An installed lunder reads <prefix>/share/lunder/assets; a build tree reads the sources'.
std::string FindAssetDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = exe.parent_path().parent_path() / "share" / "lunder" / "assets";
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return LUNDER_ASSET_DIR;
}

void Say(const std::string& line) { std::fprintf(stderr, "lunder: %s\n", line.c_str()); }

int Run(int argc, const char* const* argv) {
  ParsedCommandLine cmdline = ParseCommandLine(argc, argv);
  if (cmdline.ShouldExit()) {
    if (!cmdline.output.empty()) std::fputs(cmdline.output.c_str(), stdout);
    if (!cmdline.error.empty()) {
      Say(cmdline.error);
      std::fputs("Run with --help for the flags.\n", stderr);
    }
    return cmdline.exitCode;
  }
  LaunchOptions opts = cmdline.options;

  // --- Refuse what cannot run, before anything starts -------------------------------
  std::optional<ParsedScript> script;
  if (!opts.scriptPath.empty()) {
    std::string text, why;
    if (!engine::ReadInputFile(opts.scriptPath, text, why)) {
      Say("cannot read the script " + opts.scriptPath + ": " + why);
      return kExitUsage;
    }
    script = ParseScript(text);
    if (!script->ok()) {
      Say(opts.scriptPath + ": " + script->error);
      return kExitUsage;
    }
  }
#ifndef LUNDER_HAS_GAME
  if (opts.autoplayRuns || !opts.replayPath.empty() || !opts.recordPath.empty()) {
    Say("autoplay and replays need the game, and this build has none yet");
    return kExitUsage;
  }
#endif
  if (!opts.replayPath.empty() && opts.autoplayRuns) {
    Say("--replay plays a recorded run; the bot cannot play at the same time");
    return kExitUsage;
  }

  bool windowed = !opts.headless;
#ifdef LUNDER_HAS_FRONTEND
  if (windowed && !HasDisplay()) {
    Say("no display found; running headless");
    windowed = false;
  }
#else
  if (windowed) {
    Say("this build has no window yet; running headless");
    windowed = false;
  }
#endif
  opts.headless = !windowed;
  if (!windowed && (opts.screenshotAt || opts.fullscreen))
    Say("--screenshot and --fullscreen need the window; ignored in a headless run");

  // --- Where state and data live -----------------------------------------------------
  const bool dataDirGiven = !opts.dataDir.empty();
  std::string dataDir = dataDirGiven ? opts.dataDir : DefaultDataDir();
  if (dataDir.empty()) {
    Say("no data folder: set HOME or XDG_DATA_HOME, or pass --data-dir");
    return kExitInternal;
  }
  {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir)) {
      Say("cannot use the data folder " + ShownText(dataDir) + (ec ? ": " + ec.message() : ""));
      return dataDirGiven ? kExitUsage : kExitInternal;
    }
  }
  // A write past a file size limit fails like a write to a full disk, and the stores and
  // the trace handle that; the signal's default would end the game in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
#ifdef LUNDER_HAS_PLATFORM
  // Both stores write back what they hold in memory: a second game on the same folder would
  // overwrite the first one's progress, so it is refused before it opens anything.
  platform::DataFolderLock folderLock = platform::DataFolderLock::Take(dataDir);
  if (folderLock.state() == platform::DataFolderLock::State::InUse) {
    Say("the data folder " + dataDir + " is in use by another running lunder" +
        (folderLock.holder().empty() ? std::string() : " (" + folderLock.holder() + ")") +
        "; quit it first, or pass --data-dir to play on another folder");
    return kExitUsage;
  }
  if (folderLock.state() == platform::DataFolderLock::State::Unavailable)
    Say(folderLock.reason() + "; a second game on this data folder will not be stopped");
#endif
  DesktopLog log;
  {
    std::string error;
    if (!log.Open(dataDir, error)) Say(error + "; going on without it");
    // Log entries printed to standard output would break the trace's lines there.
    log.Install({.terminal = opts.tracePath != "-", .verbose = opts.verbose});
  }
  engine::Application::SetPersistentDataPath(dataDir);
  engine::Application::SetStreamingAssetsPath(FindAssetDir());
  // A headless run has no one to show a page to: links are traced, not handed to the desktop.
  if (!windowed) engine::Application::SetUrlOpener([](const std::string&) { return true; });
  if (!opts.lang.empty()) {
    std::string code = opts.lang;
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    engine::SystemInfo::SetSystemLanguageCode(code);
  }
#ifdef LUNDER_HAS_GAME
  // A replay is refused before anything starts, and then played with every store in
  // memory: watching a run keeps nothing.
  std::optional<VantorGames::replay::Replay> replay;
  if (!opts.replayPath.empty()) {
    platform::PlayerPrefs::SetStore(std::make_unique<platform::MemoryPreferenceStore>());
    VantorGames::CreditWallet::Open(":memory:", (fs::path(FindAssetDir()) / "products.json").string());
    platform::Runs::Set(platform::RunStore::InMemory());
    VantorGames::replay::Decoded decoded = VantorGames::replay::ReadFile(opts.replayPath);
    if (!decoded.replay) {
      Say("cannot play " + opts.replayPath + ": " + decoded.error);
      return kExitUsage;
    }
    replay = std::move(decoded.replay);
    opts.consent = "not-required";
    if (!opts.width && replay->start.screenWidth > 0 && replay->start.screenHeight > 0) {
      opts.width = replay->start.screenWidth;
      opts.height = replay->start.screenHeight;
    }
  }
#endif
#ifdef LUNDER_HAS_PLATFORM
  if (opts.seed) platform::Random::Seed(*opts.seed);
  const std::string seedText = std::to_string(platform::Random::SeedValue());
  platform::AdMediationStandInOptions adOptions;
  adOptions.fill = platform::ParseAdFill(opts.ads).value_or(platform::AdFill::Fill);
  adOptions.autoClose = opts.adsAutoclose;
  platform::InstallAdMediationStandIn(adOptions);
  platform::ConsentStandInOptions consentOptions;
  consentOptions.mode = platform::ParseConsentMode(opts.consent).value_or(platform::ConsentMode::Auto);
  consentOptions.dataDir = dataDir;
  platform::InstallConsentStandIn(consentOptions);
#else
  // Nothing in this build draws random numbers; the seed is only reported.
  const std::string seedText = opts.seed ? std::to_string(*opts.seed) : std::string("none");
#endif

  // --- The trace: a file, standard output, and the script's eyes -----------------------
  TraceHub trace;
  if (!opts.tracePath.empty()) {
    std::string error;
    if (!trace.Open(opts.tracePath, error)) {
      Say(error);
      return kExitUsage;
    }
    if (opts.tracePath == "-" && g_stdoutWasClosed) {
      Say("cannot write the trace to standard output: it is closed");
      return kExitInternal;
    }
    // Log entries are in the trace already; printed too, they would break its lines.
    if (opts.tracePath == "-") engine::Debug::SetQuiet(true);
  }

  engine::World world;
  world.MakeCurrent();
  if (opts.width && opts.height) engine::Screen::SetSize(*opts.width, *opts.height);
  WorldActions actions(world);
  std::optional<ScriptRunner> runner;
  if (script) {
    runner.emplace(std::move(script->commands), actions);
    trace.AddWatcher([&runner](const std::string& line) { runner->Observe(line); });
  }
  if (!opts.tracePath.empty() || runner) trace.Install();
  // The watcher reaches into `runner`; stop the sink before anything it names goes away.
  struct SinkGuard {
    TraceHub& hub;
    ~SinkGuard() { hub.Uninstall(); }
  } sinkGuard{trace};

  engine::Debug::Log("Lunder " LUNDER_VERSION ": " + std::string(windowed ? "window" : "headless") +
                     ", scene " + opts.scene + ", seed " + seedText);

  // --- The toolkit, before the first scene -------------------------------------------
#ifdef LUNDER_HAS_TOOLKIT
  {
    std::optional<std::string> settings;
    if (!opts.settingsPath.empty()) settings = opts.settingsPath;
    if (!Ostrel::ToolkitLibrary::Runtime::Core::ToolkitManager::RunBeforeSceneLoad(settings)) {
      Say("cannot use the toolkit settings " + opts.settingsPath);
      return kExitUsage;
    }
  }
#endif

  // --- The scene ---------------------------------------------------------------------
#ifdef LUNDER_HAS_GAME
  VantorGames::RegisterGameResources();
  if (opts.scene == "prototype") world.LoadScene("prototype", VantorGames::BuildPrototypeScene);
  else world.LoadScene("game", VantorGames::BuildGameScene);
#else
  Say("this build has no game yet; the world is empty");
  world.LoadScene(opts.scene, [](engine::World&) {});
#endif

  RunDrivers drivers;
#ifdef LUNDER_HAS_GAME
  bool replayDone = false;
  if (!opts.recordPath.empty()) VantorGames::replay::ReplaySystem::Of(world).SetRecordPath(opts.recordPath);
  if (replay) {
    auto& replays = VantorGames::replay::ReplaySystem::Of(world);
    replays.SetStoreRuns(false);
    const auto summary = replay->summary;
    replays.Play(std::move(*replay), [&replayDone, summary](VantorGames::replay::Ending ending) {
      using VantorGames::replay::Ending;
      const char* how = ending == Ending::Finished ? "finished" : ending == Ending::Stopped ? "stopped" : "cut short";
      std::printf("replay %s: recorded loops %d, continues %d, jumps %d\n", how, summary.loops, summary.continues,
                  summary.jumps);
      std::fflush(stdout);
      replayDone = true;
    }, true);
    drivers.autoplayFinished = [&replayDone] { return replayDone; };
  }
#endif
  drivers.script = runner ? &*runner : nullptr;
  drivers.frameLimit = opts.frames;
  drivers.realtime = opts.realtime;
  drivers.trace = &trace;
  drivers.stop = &g_stopRequested;
#ifdef LUNDER_HAS_GAME
  bool autoplayDone = false;
  if (opts.autoplayRuns) {
    drivers.autoplayFinished = [&autoplayDone] { return autoplayDone; };
    VantorGames::StartAutoplay(
        world, *opts.autoplayRuns,
        [](const std::string& line) {
          std::fwrite(line.data(), 1, line.size(), stdout);
          std::fputc('\n', stdout);
          std::fflush(stdout);
        },
        [&autoplayDone] { autoplayDone = true; });
  }
#endif

  // --- The run -----------------------------------------------------------------------
  InstallStopSignals();
  RunOutcome outcome;
#ifdef LUNDER_HAS_FRONTEND
  if (windowed) {
    RunControl control(drivers);
    FrameHooks hooks;
    hooks.beforeFrame = [&control] { return control.BeforeFrame(); };
    hooks.afterFrame = [&control](double dt) { control.AfterFrame(dt); };
    int code = frontend::RunWindowed(world, opts, hooks);
    outcome = control.outcome();
    if (outcome.exitCode == kExitDone) outcome.exitCode = code;
  } else {
    outcome = RunHeadless(world, drivers);
  }
#else
  outcome = RunHeadless(world, drivers);
#endif

#ifdef LUNDER_HAS_GAME
  if (!opts.recordPath.empty()) VantorGames::replay::ReplaySystem::Of(world).WriteUnfinishedRun();
#endif
  world.NotifyQuit();
#ifdef LUNDER_HAS_PLATFORM
  // Quitting has no frame to keep: wait for a lock held elsewhere rather than lose changes.
  platform::PlayerPrefs::FlushAtExit();
  VantorGames::CreditWallet::FlushAtExit();
  // An error report logged just before the end is still on its way: give posts in flight
  // a short grace, then stop the worker so nothing is cut off mid-write by the exit.
  platform::Http::WaitIdle(std::chrono::seconds(2));
  platform::Http::Shutdown();
#endif
  trace.Uninstall();
  std::fflush(stdout);
  if (!outcome.message.empty())
    Say((opts.scriptPath.empty() ? std::string() : opts.scriptPath + ": ") + outcome.message);
  if (trace.Failed()) {
    Say(trace.Error());
    return kExitInternal;
  }
  return outcome.exitCode;
}

}  // namespace

std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return (fs::path(xdg) / "lunder").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local" / "share" / "lunder").string();
  return {};
}

int Main(int argc, const char* const* argv) {
  PlugClosedStandardStreams();
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    Say(std::string("internal failure: ") + e.what());
  } catch (...) {
    Say("internal failure");
  }
  return kExitInternal;
}

}  // namespace app
