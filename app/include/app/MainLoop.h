// The program's only frame loop. Each frame: the backend reads input, the frame boundary
// (script, trace, the run's end) has its say, the world steps by the backend's frame time,
// the boundary sees the frame done, and the backend draws it. A headless run is the same
// loop over a backend that draws nothing.
#pragma once
#include <memory>

namespace engine { class World; }

namespace app {

// The frame of a headless run, and of a window stepping fixed frames (--screenshot).
constexpr double kFixedFrameSeconds = 1.0 / 60.0;
// One frame may not advance the game by more than this: a dragged or stalled window must
// not carry the runner through a block.
constexpr double kMaxFrameSeconds = 0.1;

// Around every frame the loop steps.
class FrameBoundary {
 public:
  virtual ~FrameBoundary() = default;
  virtual bool BeforeFrame() = 0;  // false: end the run now
  virtual void AfterFrame(double unscaledSeconds) = 0;
};

// Where a frame's input, time and picture come from.
class FrameBackend {
 public:
  enum class Input {
    Frame,  // input is in: step a frame
    Idle,   // nothing to step this time round (a minimised window)
    Closed, // end the run
  };
  virtual ~FrameBackend() = default;
  virtual Input Poll() = 0;
  // The unscaled seconds the coming step covers; false: end the run before it.
  virtual bool BeginStep(double& seconds) = 0;
  virtual void Draw() = 0;
  virtual bool finished() const = 0;  // the backend has what it ran for
};

// No window: fixed frames, as fast as they step, unless paced to the clock (`realtime`,
// or while the world waits on outside work, so unscaled time then matches a player's).
class NullWindow final : public FrameBackend {
 public:
  NullWindow(engine::World& world, bool realtime);
  ~NullWindow() override;
  Input Poll() override { return Input::Frame; }
  bool BeginStep(double& seconds) override;
  void Draw() override {}
  bool finished() const override { return false; }

 private:
  struct Pacer;
  engine::World& world_;
  bool realtime_;
  std::unique_ptr<Pacer> pacer_;
};

// Steps `world` until the boundary or the backend ends the run.
void RunFrames(engine::World& world, FrameBackend& backend, FrameBoundary& boundary);

}  // namespace app
