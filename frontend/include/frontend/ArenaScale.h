// Keeping a software renderer (Mesa's llvmpipe, no GPU) at the game's pace: how many
// threads it rasterises with, and how large the arena is drawn.
#pragma once
#include <cstddef>
#include <vector>

namespace frontend {

// Mesa's software renderer sizes its pool of rasterising threads from the machine's CPUs,
// not from the ones this process may use, and with one thread per core a frame waits in
// full whenever another task takes one of them for a moment. Two threads per usable core
// let the other keep drawing.
int SoftwareRasterizerThreads(int usableCores);
// Sets LP_NUM_THREADS from the CPUs this process may use, unless it is set already. Call
// before the first window (the driver reads it when it starts); GPU drivers ignore it.
void TuneSoftwareRasterizer();

// The arena is drawn smaller when frames run late. Stretching it to the window costs a
// pass of its own, so a smaller arena only pays when it is much smaller: the scale moves
// in large steps, judged on the median of a window of frames (a frame that compiles a
// shader must not count as a slow machine). What a larger arena would cost cannot be told
// from a smaller one, so after a while the next larger size is tried again, and kept if it
// fits; each failed try waits twice as long for the next.
class ArenaScaleGovernor {
 public:
  static constexpr float kSteps[] = {1.f, 0.75f, 0.6f, 0.5f, 0.4f};
  static constexpr int kStepCount = 5;
  static constexpr std::size_t kWindow = 30;
  // A frame's median work, in seconds: low enough that the slow frames around it stay
  // within a 60 Hz frame.
  static constexpr double kBudget = 0.0095;
  static constexpr int kFirstWait = 4, kLongestWait = 64;  // windows before trying larger

  float scale() const { return kSteps[step_]; }
  // The last frame's work in seconds (pacing left out); true when the scale changed.
  bool Observe(double seconds);

 private:
  int step_ = 0;
  bool trying_ = false;
  int wait_ = kFirstWait, waited_ = 0;
  std::vector<double> window_;
};

}  // namespace frontend
