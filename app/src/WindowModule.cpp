// Loading the window module. It is opened with every symbol bound at once, so a module
// that does not fit the program fails here, with the loader's reason, and not in the
// middle of a frame. It is never closed: the statics it made are destroyed at exit, by its
// code.
#include "app/WindowModule.h"

#include <dlfcn.h>

#include <filesystem>

#include "engine/Debug.h"

namespace app {

namespace fs = std::filesystem;

std::vector<std::string> WindowModulePlaces(const std::string& programPath) {
  const fs::path bin = fs::path(programPath).parent_path();
  return {(bin / kWindowModuleFile).string(),
          (bin.parent_path() / "lib" / "lunder" / kWindowModuleFile).string()};
}

int RunWindowModule(engine::World& world, const frontend::WindowOptions& options, FrameBoundary& boundary) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    engine::Debug::LogError("Window: cannot find the window module: the program's own path is unknown (" +
                            ec.message() + ")");
    return 1;
  }
  const std::vector<std::string> places = WindowModulePlaces(program.string());
  for (const std::string& place : places) {
    if (!fs::exists(place, ec)) continue;
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      engine::Debug::LogError("Window: cannot load the window module " + place + ": " + (why ? why : "unknown reason"));
      return 1;
    }
    auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
    if (!entry) {
      engine::Debug::LogError("Window: " + place + " is not lunder's window module (it has no " +
                              kWindowModuleEntry + ")");
      return 1;
    }
    return entry(&world, &options, &boundary);
  }
  engine::Debug::LogError("Window: the window module " + std::string(kWindowModuleFile) + " is not installed (looked in " +
                          places[0] + " and " + places[1] + "); reinstall lunder, or pass --headless");
  return 1;
}

}  // namespace app
