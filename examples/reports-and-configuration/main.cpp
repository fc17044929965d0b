// A game's start-up with the Ostrel toolkit: its settings, error reports of everything it
// logs as an error (with a filter that drops noise and tags the rest), and the remote
// configuration read into a record of the game's own.
//
//   reports-and-configuration [--settings FILE] [--server http://HOST:PORT] [--data-dir DIR]
//
// Run lunder-devserver first (it listens on http://127.0.0.1:8000/, where the settings point);
// --server sends both services elsewhere. Prints the configuration it got and the reports
// it offered; exits 1 when the start-up did not end.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/Exception.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/World.h"
#include "ostrel/ToolkitManager.h"
#include "ostrel/initialiser/InitialiserService.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportingService.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/Http.h"

using namespace Ostrel::ToolkitLibrary;

// The game's configuration record. The server's reply carries it under "response"; the
// toolkit keeps it in the preference store and hands it back as this type. The first four
// fields are the toolkit's own (it reads version and ad_time from the same reply).
struct ArenaConfiguration {
  std::optional<std::string> version;
  std::optional<std::string> download_url;
  int config_version = 0;
  int ad_time = 0;
  int blocks_per_lap = 1;                   // the game's own settings from here on
  std::optional<std::string> arena_colour;

  static constexpr auto Fields() {
    using C = ArenaConfiguration;
    return std::tuple{Field("version", &C::version),           Field("download_url", &C::download_url),
                      Field("config_version", &C::config_version), Field("ad_time", &C::ad_time),
                      Field("blocks_per_lap", &C::blocks_per_lap), Field("arena_colour", &C::arena_colour)};
  }
};

namespace {

// Parameters live in the routine's frame; a capturing lambda would dangle after its first wait.
engine::Routine FetchConfiguration(bool* done) {
  co_await InitialiserService::Instance()->InitialiseAsync<ArenaConfiguration>();
  *done = true;
}

const char* Arg(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string settingsFile = Arg(argc, argv, "--settings", "reports-and-configuration.settings.json");
  const std::string server = Arg(argc, argv, "--server", "");
  const std::string dataDir = Arg(argc, argv, "--data-dir", "example-data");

  // The engine world first: the toolkit's services are objects in it.
  engine::World world;
  world.MakeCurrent();
  std::filesystem::create_directories(dataDir);
  engine::Application::SetPersistentDataPath(dataDir);  // where the preference store lives

  // Settings, before anything else of the toolkit is used.
  if (!Runtime::Core::ToolkitManager::RunBeforeSceneLoad(settingsFile)) return 2;
  if (!server.empty()) {
    auto settings = ToolkitLibrarySettings::Instance();
    settings->InitialiserSettings().SetServerURL(server + "/initialiser/initGame");
    settings->ReportingSettings().SetServerURL(server + "/reporter/reportError");
  }

  // Every error logged from now on becomes a report.
  ReportingService::Instance()->Initialise();

  // A filter: drop what is not worth a report, tag the rest.
  ReportingService::SendingMessage().Add([](ReportingService&, ReportSendingMessageEventArgs& e) {
    const auto& error = e.Message->Details->Error;
    if (error && error->Message && error->Message->starts_with("[Noise]")) {
      e.Cancel = true;
      return;
    }
    e.Message->Details->Tags = std::make_shared<ReportTags>(ReportTags{"example", "desktop"});
  });

  // The start-up call: one routine that always ends (failures are logged, not thrown).
  bool fetched = false;
  world.CreateGameObject("StartUp")->AddComponent<engine::Component>()->StartCoroutine(FetchConfiguration(&fetched));
  // The game's frame loop, paced as a display would: the reply arrives in real time.
  for (int frame = 0; frame < 60 * 15 && !fetched; ++frame) {
    world.Step(1.f / 60.f);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  if (!fetched) {
    std::fputs("the start-up call did not end\n", stderr);
    return 1;
  }

  // What the server sent, or what an earlier run stored, as the game's own record.
  ArenaConfiguration config = InitialiserService::Instance()->GetConfiguration<ArenaConfiguration>();
  std::printf("configuration %d: %d blocks a lap, arena colour %s, %d s between interstitials\n",
              config.config_version, config.blocks_per_lap, config.arena_colour.value_or("(default)").c_str(),
              config.ad_time);

  // Errors as a game logs them: each becomes one report; the same error again is a
  // duplicate (same message, same number of stack lines) and is not sent twice.
  for (int i = 0; i < 2; ++i) engine::Debug::LogError("The arena could not load its block layout");
  engine::Debug::LogError("[Noise] A frame took 40 ms");  // cancelled by the filter above
  // An exception the game caught, reported without logging it.
  const bool sent = ReportingService::Instance()->Send(engine::InvalidOperationException("No track to run on"));
  std::printf("exception report sent: %s\n", sent ? "yes" : "no");

  // Reports go out fire-and-forget; give them a moment before the process ends.
  platform::Http::WaitIdle(std::chrono::seconds(2));
  platform::Http::Shutdown();
  return 0;
}
