// The lunder program: process set-up, scene choice, and the run in a window or headless.
// Both run the same scene under the same RunControl in the same loop (MainLoop.h); only the
// frame backend differs.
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
#include <optional>

#include "app/DesktopLog.h"
#include "app/MainLoop.h"
#include "app/Options.h"
#include "app/ScriptRunner.h"
#include "app/ShownText.h"
#include "app/TraceHub.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/InputFile.h"
#include "engine/Trace.h"
#include "engine/UI.h"
#include "engine/World.h"

#include "platform/AdMediationStandIn.h"
#include "platform/ConsentStandIn.h"
#include "game/general/CreditWallet.h"
#include "platform/DataFolderLock.h"
#include "platform/Http.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "ostrel/ToolkitManager.h"
#include "platform/RunStore.h"
#include "game/replay/ReplaySystem.h"
#include "game/scene/GameEntry.h"

#ifndef LUNDER_ASSET_DIR
#define LUNDER_ASSET_DIR "assets"
#endif
#ifndef LUNDER_VERSION
#define LUNDER_VERSION "1.0.0"
#endif

namespace fs = std::filesystem;

namespace app {

namespace {

// ===================================================================================
// What the script's commands do to this program
// ===================================================================================

class WorldActions final : public ScriptActions {
 public:
  explicit WorldActions(engine::World& world) : world_(world) {}

  void SetFire1(bool down) override { engine::InputFeed::SetButton("Fire1", down); }
  void SetKey(engine::KeyCode key, bool down) override { engine::InputFeed::SetKey(key, down); }

  bool Click(const std::string& name, std::string& error) override {
    std::string why;
    if (engine::UI::ClickByName(name, &why)) return true;
    error = why.empty() ? "no active, interactable button '" + name + "'" : why;
    return false;
  }

  bool Toggle(const std::string& name, bool on, std::string& error) override {
    std::string why;
    if (engine::UI::SetToggleByName(name, on, &why)) return true;
    error = why.empty() ? "no active toggle '" + name + "'" : why;
    return false;
  }

  bool SetBot(bool on, std::string&) override {
    VantorGames::SetBotJumping(world_, on);
    return true;
  }

  void SetPaused(bool paused) override {
    world_.SetApplicationPaused(paused);
    // A paused phone app may be killed without warning; keep what was stored.
    if (paused) {
      platform::PlayerPrefs::Flush();
      VantorGames::CreditWallet::Flush();
    }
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

bool HasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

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

frontend::WindowOptions WindowOptionsOf(const LaunchOptions& opts) {
  return {.width = opts.width, .height = opts.height, .fullscreen = opts.fullscreen,
          .screenshotAt = opts.screenshotAt, .screenshotPath = opts.screenshotPath};
}

// ===================================================================================
// One launch, step by step
// ===================================================================================

// The steps of a launch in the order they happen. A step that returns false has stopped
// the launch and set the exit code. Members are declared in the order the steps make them,
// so they go away in the reverse order.
class Launch {
 public:
  Launch(LaunchOptions options, WindowRunner runWindow) : opts_(std::move(options)), runWindow_(runWindow) {}

  int Run() {
    if (!ReadScript() || !RefuseFlagsThatClash()) return exitCode_;
    ChooseWindowOrHeadless();
    if (!OpenDataFolder() || !LockDataFolder()) return exitCode_;
    OpenLog();
    TellTheEngine();
    if (!ReadReplay()) return exitCode_;
    InstallStandIns();
    if (!OpenTrace()) return exitCode_;
    MakeWorld();
    if (!StartToolkit()) return exitCode_;
    LoadScene();
    SetUpDrivers();
    return ShutDown(RunTheFrames());
  }

 private:
  bool Stop(int code) {
    exitCode_ = code;
    return false;
  }

  // --- Refuse what cannot run, before anything starts -------------------------------
  bool ReadScript() {
    if (opts_.scriptPath.empty()) return true;
    std::string text, why;
    if (!engine::ReadInputFile(opts_.scriptPath, text, why)) {
      Say("cannot read the script " + opts_.scriptPath + ": " + why);
      return Stop(kExitUsage);
    }
    script_ = ParseScript(text);
    if (!script_->ok()) {
      Say(opts_.scriptPath + ": " + script_->error);
      return Stop(kExitUsage);
    }
    return true;
  }

  bool RefuseFlagsThatClash() {
    if (!opts_.replayPath.empty() && opts_.autoplayRuns) {
      Say("--replay plays a recorded run; the bot cannot play at the same time");
      return Stop(kExitUsage);
    }
    return true;
  }

  void ChooseWindowOrHeadless() {
    windowed_ = !opts_.headless;
    if (windowed_ && !HasDisplay()) {
      Say("no display found; running headless");
      windowed_ = false;
    }
    opts_.headless = !windowed_;
    if (!windowed_ && (opts_.screenshotAt || opts_.fullscreen))
      Say("--screenshot and --fullscreen need the window; ignored in a headless run");
  }

  // --- Where state and data live -----------------------------------------------------
  bool OpenDataFolder() {
    const bool dataDirGiven = !opts_.dataDir.empty();
    dataDir_ = dataDirGiven ? opts_.dataDir : DefaultDataDir();
    if (dataDir_.empty()) {
      Say("no data folder: set HOME or XDG_DATA_HOME, or pass --data-dir");
      return Stop(kExitInternal);
    }
    std::error_code ec;
    fs::create_directories(dataDir_, ec);
    if (ec || !fs::is_directory(dataDir_)) {
      Say("cannot use the data folder " + ShownText(dataDir_) + (ec ? ": " + ec.message() : ""));
      return Stop(dataDirGiven ? kExitUsage : kExitInternal);
    }
    // A write past a file size limit fails like a write to a full disk, and the stores and
    // the trace handle that; the signal's default would end the game in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }

  // Both stores write back what they hold in memory: a second game on the same folder would
  // overwrite the first one's progress, so it is refused before it opens anything.
  bool LockDataFolder() {
    folderLock_.emplace(platform::DataFolderLock::Take(dataDir_));
    if (folderLock_->state() == platform::DataFolderLock::State::InUse) {
      Say("the data folder " + dataDir_ + " is in use by another running lunder" +
          (folderLock_->holder().empty() ? std::string() : " (" + folderLock_->holder() + ")") +
          "; quit it first, or pass --data-dir to play on another folder");
      return Stop(kExitUsage);
    }
    if (folderLock_->state() == platform::DataFolderLock::State::Unavailable)
      Say(folderLock_->reason() + "; a second game on this data folder will not be stopped");
    return true;
  }

  void OpenLog() {
    std::string error;
    if (!log_.Open(dataDir_, error)) Say(error + "; going on without it");
    // Log entries printed to standard output would break the trace's lines there.
    log_.Install({.terminal = opts_.tracePath != "-", .verbose = opts_.verbose});
  }

  void TellTheEngine() {
    engine::Application::SetPersistentDataPath(dataDir_);
    engine::Application::SetStreamingAssetsPath(FindAssetDir());
    // A headless run has no one to show a page to: links are traced, not handed to the desktop.
    if (!windowed_) engine::Application::SetUrlOpener([](const std::string&) { return true; });
    if (!opts_.lang.empty()) {
      std::string code = opts_.lang;
      for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      engine::SystemInfo::SetSystemLanguageCode(code);
    }
  }

  // A replay is refused before anything starts, and then played with every store in
  // memory: watching a run keeps nothing.
  bool ReadReplay() {
    if (opts_.replayPath.empty()) return true;
    platform::PlayerPrefs::SetStore(std::make_unique<platform::MemoryPreferenceStore>());
    VantorGames::CreditWallet::Open(":memory:", (fs::path(FindAssetDir()) / "products.json").string());
    platform::Runs::Set(platform::RunStore::InMemory());
    VantorGames::replay::Decoded decoded = VantorGames::replay::ReadFile(opts_.replayPath);
    if (!decoded.replay) {
      Say("cannot play " + opts_.replayPath + ": " + decoded.error);
      return Stop(kExitUsage);
    }
    replay_ = std::move(decoded.replay);
    opts_.consent = "not-required";
    if (!opts_.width && replay_->start.screenWidth > 0 && replay_->start.screenHeight > 0) {
      opts_.width = replay_->start.screenWidth;
      opts_.height = replay_->start.screenHeight;
    }
    return true;
  }

  // The seed, and the desktop's stand-ins for the phone's advertising and consent services.
  void InstallStandIns() {
    if (opts_.seed) platform::Random::Seed(*opts_.seed);
    seedText_ = std::to_string(platform::Random::SeedValue());
    platform::AdMediationStandInOptions adOptions;
    adOptions.fill = platform::ParseAdFill(opts_.ads).value_or(platform::AdFill::Fill);
    adOptions.autoClose = opts_.adsAutoclose;
    platform::InstallAdMediationStandIn(adOptions);
    platform::ConsentStandInOptions consentOptions;
    consentOptions.mode = platform::ParseConsentMode(opts_.consent).value_or(platform::ConsentMode::Auto);
    consentOptions.dataDir = dataDir_;
    platform::InstallConsentStandIn(consentOptions);
  }

  // --- The trace: a file, standard output, and the script's eyes -----------------------
  bool OpenTrace() {
    if (opts_.tracePath.empty()) return true;
    std::string error;
    if (!trace_.Open(opts_.tracePath, error)) {
      Say(error);
      return Stop(kExitUsage);
    }
    if (opts_.tracePath == "-" && g_stdoutWasClosed) {
      Say("cannot write the trace to standard output: it is closed");
      return Stop(kExitInternal);
    }
    // Log entries are in the trace already; printed too, they would break its lines.
    if (opts_.tracePath == "-") engine::Debug::SetQuiet(true);
    return true;
  }

  void MakeWorld() {
    world_.emplace();
    world_->MakeCurrent();
    if (opts_.width && opts_.height) engine::Screen::SetSize(*opts_.width, *opts_.height);
    actions_.emplace(*world_);
    if (script_) {
      runner_.emplace(std::move(script_->commands), *actions_);
      trace_.AddWatcher([this](const std::string& line) { runner_->Observe(line); });
    }
    if (!opts_.tracePath.empty() || runner_) trace_.Install();
    sinkGuard_.emplace(trace_);
    engine::Debug::Log("Lunder " LUNDER_VERSION ": " + std::string(windowed_ ? "window" : "headless") +
                       ", scene " + opts_.scene + ", seed " + seedText_);
  }

  // --- The toolkit, before the first scene -------------------------------------------
  bool StartToolkit() {
    std::optional<std::string> settings;
    if (!opts_.settingsPath.empty()) settings = opts_.settingsPath;
    if (!Ostrel::ToolkitLibrary::Runtime::Core::ToolkitManager::RunBeforeSceneLoad(settings)) {
      Say("cannot use the toolkit settings " + opts_.settingsPath);
      return Stop(kExitUsage);
    }
    return true;
  }

  // --- The scene ---------------------------------------------------------------------
  void LoadScene() {
    VantorGames::RegisterGameResources();
    if (opts_.scene == "prototype") world_->LoadScene("prototype", VantorGames::BuildPrototypeScene);
    else world_->LoadScene("game", VantorGames::BuildGameScene);
  }

  // The replay or the bot, the script, the frame limit, the trace and the stop signals.
  void SetUpDrivers() {
    if (!opts_.recordPath.empty()) VantorGames::replay::ReplaySystem::Of(*world_).SetRecordPath(opts_.recordPath);
    if (replay_) {
      auto& replays = VantorGames::replay::ReplaySystem::Of(*world_);
      replays.SetStoreRuns(false);
      const auto summary = replay_->summary;
      replays.Play(std::move(*replay_), [this, summary](VantorGames::replay::Ending ending) {
        using VantorGames::replay::Ending;
        const char* how = ending == Ending::Finished ? "finished" : ending == Ending::Stopped ? "stopped" : "cut short";
        std::printf("replay %s: recorded loops %d, continues %d, jumps %d\n", how, summary.loops, summary.continues,
                    summary.jumps);
        std::fflush(stdout);
        replayDone_ = true;
      }, true);
      drivers_.autoplayFinished = [this] { return replayDone_; };
    }
    drivers_.script = runner_ ? &*runner_ : nullptr;
    drivers_.frameLimit = opts_.frames;
    drivers_.realtime = opts_.realtime;
    drivers_.trace = &trace_;
    drivers_.stop = &g_stopRequested;
    if (opts_.autoplayRuns) {
      drivers_.autoplayFinished = [this] { return autoplayDone_; };
      VantorGames::StartAutoplay(
          *world_, *opts_.autoplayRuns,
          [](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
          },
          [this] { autoplayDone_ = true; });
    }
  }

  // --- The run -----------------------------------------------------------------------
  RunOutcome RunTheFrames() {
    InstallStopSignals();
    if (!windowed_) return RunHeadless(*world_, drivers_);
    RunControl control(drivers_);
    const int windowCode = runWindow_(*world_, WindowOptionsOf(opts_), control);
    RunOutcome outcome = control.outcome();
    if (outcome.exitCode == kExitDone) outcome.exitCode = windowCode;
    return outcome;
  }

  int ShutDown(const RunOutcome& outcome) {
    if (!opts_.recordPath.empty()) VantorGames::replay::ReplaySystem::Of(*world_).WriteUnfinishedRun();
    world_->NotifyQuit();
    // Quitting has no frame to keep: wait for a lock held elsewhere rather than lose changes.
    platform::PlayerPrefs::FlushAtExit();
    VantorGames::CreditWallet::FlushAtExit();
    // An error report logged just before the end is still on its way: give posts in flight
    // a short grace, then stop the worker so nothing is cut off mid-write by the exit.
    platform::Http::WaitIdle(std::chrono::seconds(2));
    platform::Http::Shutdown();
    trace_.Uninstall();
    std::fflush(stdout);
    if (!outcome.message.empty())
      Say((opts_.scriptPath.empty() ? std::string() : opts_.scriptPath + ": ") + outcome.message);
    if (trace_.Failed()) {
      Say(trace_.Error());
      return kExitInternal;
    }
    return outcome.exitCode;
  }

  // The watcher reaches into `runner_`; stop the sink before anything it names goes away.
  struct SinkGuard {
    TraceHub& hub;
    ~SinkGuard() { hub.Uninstall(); }
  };

  LaunchOptions opts_;
  WindowRunner runWindow_;
  int exitCode_ = kExitDone;
  std::optional<ParsedScript> script_;
  bool windowed_ = false;
  std::string dataDir_;
  std::optional<platform::DataFolderLock> folderLock_;
  DesktopLog log_;
  std::optional<VantorGames::replay::Replay> replay_;
  std::string seedText_;
  TraceHub trace_;
  std::optional<engine::World> world_;
  std::optional<WorldActions> actions_;
  std::optional<ScriptRunner> runner_;
  std::optional<SinkGuard> sinkGuard_;
  RunDrivers drivers_;
  bool replayDone_ = false;
  bool autoplayDone_ = false;
};

int Run(int argc, const char* const* argv, WindowRunner runWindow) {
  ParsedCommandLine cmdline = ParseCommandLine(argc, argv);
  if (cmdline.ShouldExit()) {
    if (!cmdline.output.empty()) std::fputs(cmdline.output.c_str(), stdout);
    if (!cmdline.error.empty()) {
      Say(cmdline.error);
      std::fputs("Run with --help for the flags.\n", stderr);
    }
    return cmdline.exitCode;
  }
  return Launch(cmdline.options, runWindow).Run();
}

}  // namespace

std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return (fs::path(xdg) / "lunder").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local" / "share" / "lunder").string();
  return {};
}

int Main(int argc, const char* const* argv, WindowRunner runWindow) {
  PlugClosedStandardStreams();
  try {
    return Run(argc, argv, runWindow);
  } catch (const std::exception& e) {
    Say(std::string("internal failure: ") + e.what());
  } catch (...) {
    Say("internal failure");
  }
  return kExitInternal;
}

}  // namespace app
