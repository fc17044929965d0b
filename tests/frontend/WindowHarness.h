// What the window tests share: a fresh world with the demo arena, SDL's offscreen driver
// (no display needed, nothing pops up on a desktop), PNG reading and pixel helpers.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "Xvfb.h"
#include "app/MainLoop.h"
#include "engine/Math.h"
#include "engine/World.h"
#include "frontend/Frontend.h"
#include "frontend/Window.h"

namespace harness {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top
  bool ok() const { return width > 0; }
  const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};
Image LoadPng(const std::string& path);

// Pixels from the top-left that match, within an engine rectangle (pixels from the bottom left).
struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive, image rows from the top
  int count = 0;
  bool empty() const { return count == 0; }
  float cx() const { return (x0 + x1) * 0.5f; }
  float cy() const { return (y0 + y1) * 0.5f; }
};
Box Find(const Image& img, const engine::Rect& engineRect, const std::function<bool(const std::uint8_t*)>& match);
engine::Rect Whole(const Image& img);

bool IsWhite(const std::uint8_t* p);
bool IsArenaGlow(const std::uint8_t* p);  // the demo's cyan, glowing or fogged

// Keeps a copy of a test's picture in <build>/tests/frontend/shots, for a person to look at.
void KeepShot(const std::string& png, const std::string& name);

// A temporary folder removed at the end of the test.
struct TempDir {
  TempDir();
  ~TempDir();
  std::filesystem::path path;
};


// A test's own frame boundary: empty hooks let every frame through.
struct Hooks final : app::FrameBoundary {
  std::function<bool()> beforeFrame;  // false: end the run now
  std::function<void(double unscaledSeconds)> afterFrame;
  bool BeforeFrame() override { return !beforeFrame || beforeFrame(); }
  void AfterFrame(double unscaledSeconds) override {
    if (afterFrame) afterFrame(unscaledSeconds);
  }
};

// Each test: a current world with the demo arena, offscreen SDL, no remembered window.
class WindowTest {
 public:
  WindowTest();
  ~WindowTest();
  engine::World world;
  demo::Scene scene;
  TempDir dir;
  frontend::WindowOptions options;
  Hooks hooks;
  // The program's loop over the window, as lunder runs it: its exit code.
  int RunWindow();
};

}  // namespace harness
