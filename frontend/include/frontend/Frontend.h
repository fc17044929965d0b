// What tests and benchmarks see of the window: each frame's cost, hooks around its events
// and its drawing, reading the frame back, and tuning that keeps a test quick and repeatable.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace frontend {

// --- For tests and benchmarks ------------------------------------------------------------

// What one frame cost and showed.
struct FrameStats {
  std::int64_t frame = 0;      // frames drawn so far, this one included
  double gameSeconds = 0;      // unscaled seconds the world has been stepped
  double stepSeconds = 0;      // world step, wall clock
  double drawSeconds = 0;      // arena and overlay, wall clock
  double frameSeconds = 0;     // from the end of the previous frame until this one is drawn
  int drawCalls = 0;
  int textRenders = 0;         // texts rasterised this frame (0 while nothing changes)
  int width = 0, height = 0;   // drawable pixels
  float renderScale = 1;       // the arena's size as a fraction of the window's
  double swapSeconds = 0;      // showing the previous frame (a software renderer draws then)
};

// Process-wide, so a test can drive the window through the whole program too. beforeEvents runs
// before a frame reads its events (push SDL events there); afterDraw runs once the frame
// is drawn and before it is shown (SaveFramePng reads it there).
struct FrameObserver {
  std::function<void(std::int64_t frame)> beforeEvents;
  std::function<void(const FrameStats&)> afterDraw;
};
void SetFrameObserver(FrameObserver observer);

// Writes the frame being drawn as PNG (creating the folder). Valid in afterDraw.
bool SaveFramePng(const std::string& path);

struct WindowTuning {
  bool vsync = true;
  bool limitFrameRate = true;      // without working vsync, sleep to the target frame rate
  bool rememberSettings = true;    // read and write window.cfg
  bool fixedStep = false;          // 1/60 s frames as fast as they draw (as --screenshot does)
};
void SetWindowTuning(WindowTuning tuning);

// A window of that size that only clears and swaps, `frames` times, reporting each frame:
// the baseline against which the game's frame cost is measured. 0 done, 1 no window.
int RunBareLoop(int width, int height, int frames, const std::function<void(const FrameStats&)>& onFrame);

}  // namespace frontend
