// A window's frame time: the wall clock since the previous step, clamped and in whole steps.
#include "app/WindowBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/Device.h"

namespace app {

namespace {

// Frame times go to the game in whole steps of 0.1 ms (the rest carried to the next frame):
// far finer than a frame's jitter, and a recorded run's frame times then pack small.
constexpr double kFrameTimeSteps = 10000.0;

}  // namespace

void WindowBackend::Start() { lastStep_ = frontend::Window::Now(); }

FrameBackend::Input WindowBackend::Poll() {
  switch (window_.Poll()) {
    case frontend::Window::Input::Frame: return Input::Frame;
    case frontend::Window::Input::Closed: return Input::Closed;
    case frontend::Window::Input::Idle: break;
  }
  // Time spent minimised is not the game's.
  lastStep_ = frontend::Window::Now();
  return Input::Idle;
}

bool WindowBackend::BeginStep(double& seconds) {
  // A window closes the moment the game quits, without stepping one more frame.
  if (engine::Application::isQuitting()) return false;
  const double stepStart = frontend::Window::Now();
  window_.StepStarting(stepStart);
  const bool fixed = window_.fixedStep();
  double dt = fixed ? kFixedFrameSeconds : std::clamp(stepStart - lastStep_, 0.0, kMaxFrameSeconds);
  lastStep_ = stepStart;
  if (!fixed) {
    const double stepped = std::round(dt * kFrameTimeSteps) / kFrameTimeSteps;
    lastStep_ -= dt - stepped;
    dt = stepped;
  }
  gameSeconds_ += dt;
  seconds = dt;
  return true;
}

int RunInWindow(engine::World& world, const frontend::WindowOptions& options, FrameBoundary& boundary) {
  frontend::Window window(world);
  if (!window.Open(options)) return 1;
  WindowBackend backend(window);
  backend.Start();
  RunFrames(world, backend, boundary);
  return window.exitCode();
}

}  // namespace app
