// The window module's one entry point, found by its C name once the lunder program has
// loaded the module (app/WindowModule.h).
#include <type_traits>

#include "app/WindowBackend.h"
#include "app/WindowModule.h"

extern "C" __attribute__((visibility("default"))) int lunder_run_window(engine::World* world,
                                                                       const frontend::WindowOptions* options,
                                                                       app::FrameBoundary* boundary) {
  return app::RunInWindow(*world, *options, *boundary);
}

static_assert(std::is_same_v<decltype(&lunder_run_window), app::WindowModuleEntry>,
              "the entry point is what the program calls it as");
