// The window as the loop's frame backend: real frame times, clamped, or fixed frames when
// the window steps them (--screenshot).
#pragma once
#include "app/MainLoop.h"
#include "frontend/Window.h"

namespace app {

class WindowBackend final : public FrameBackend {
 public:
  explicit WindowBackend(frontend::Window& window) : window_(window) {}
  // Starts the clock; call once the window is open.
  void Start();
  Input Poll() override;
  bool BeginStep(double& seconds) override;
  void Draw() override { window_.Draw(gameSeconds_); }
  bool finished() const override { return window_.finished(); }

 private:
  frontend::Window& window_;
  double lastStep_ = 0;
  double gameSeconds_ = 0;
};

// Opens a window on `world` and runs the loop over it until the boundary or the window ends
// the run. 0, or 1 when no window opened or the picture asked for could not be written.
int RunInWindow(engine::World& world, const frontend::WindowOptions& options, FrameBoundary& boundary);

}  // namespace app
