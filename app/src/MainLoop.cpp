// The frame loop, and the backend of a run without a window.
#include "app/MainLoop.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/World.h"

namespace app {

// Sleeps so paced frames follow the clock at the fixed frame rate. A run that falls far
// behind starts afresh instead of racing to catch up.
struct NullWindow::Pacer {
  void BeforeFrame(bool pace) {
    using namespace std::chrono;
    if (!pace) {
      anchored = false;
      return;
    }
    const auto frame = duration_cast<steady_clock::duration>(duration<double>(kFixedFrameSeconds));
    const auto now = steady_clock::now();
    if (!anchored || now - (anchor + frame * count) > milliseconds(250)) {
      // The frame that starts pacing takes its own frame of time too: a reply due within a
      // frame (a refused connection, a server on this machine) is then always seen at the
      // same frame, whatever the machine's load, so a seed gives the same run.
      anchor = anchored ? now : now + frame;
      anchored = true;
      count = 0;
    }
    const auto target = anchor + frame * count;
    ++count;
    if (target > now) std::this_thread::sleep_until(target);
  }

  bool anchored = false;
  std::chrono::steady_clock::time_point anchor;
  std::int64_t count = 0;
};

NullWindow::NullWindow(engine::World& world, bool realtime)
    : world_(world), realtime_(realtime), pacer_(std::make_unique<Pacer>()) {}

NullWindow::~NullWindow() = default;

bool NullWindow::BeginStep(double& seconds) {
  pacer_->BeforeFrame(realtime_ || world_.ExternalWaitsPending() > 0);
  seconds = kFixedFrameSeconds;
  return true;
}

void RunFrames(engine::World& world, FrameBackend& backend, FrameBoundary& boundary) {
  for (;;) {
    const FrameBackend::Input input = backend.Poll();
    if (input == FrameBackend::Input::Closed) break;
    if (input == FrameBackend::Input::Idle) continue;
    if (!boundary.BeforeFrame()) break;
    double seconds = 0;
    if (!backend.BeginStep(seconds)) break;
    world.Step(static_cast<float>(seconds));
    boundary.AfterFrame(seconds);
    backend.Draw();
    if (backend.finished()) break;
  }
}

}  // namespace app
