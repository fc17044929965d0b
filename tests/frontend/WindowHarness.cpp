// The window tests' harness: offscreen SDL, a demo world and reading back the pictures.
#include "WindowHarness.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/WindowBackend.h"
#include "engine/Device.h"

namespace harness {

// Sets up a repeatable offscreen run and measures the pictures it leaves. WindowTest prepares
// SDL's environment, the tuning and the demo world, RunWindow plays the loop, and LoadPng turns a
// saved picture into RGBA bytes that Find searches with a colour test. A picture that cannot be
// read comes back with zero width, so callers check ok() first.
Image LoadPng(const std::string& path) {
  Image img;
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return img;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(s);
  if (!rgba) return img;
  img.width = rgba->w;
  img.height = rgba->h;
  img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  SDL_LockSurface(rgba);
  // Rows are copied singly because a surface's pitch may exceed width * 4.
  for (int y = 0; y < img.height; ++y)
    std::memcpy(&img.rgba[static_cast<std::size_t>(y) * img.width * 4],
                static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch, static_cast<std::size_t>(img.width) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return img;
}

engine::Rect Whole(const Image& img) {
  return {0, 0, static_cast<float>(img.width), static_cast<float>(img.height)};
}

// The rectangle is clipped to the image and its rows flipped: in a 960-row image, y = 10 with
// height 20 covers rows 930 to 949. Without a match x0 stays at the width and x1 at -1, so check
// count before using cx() or cy().
Box Find(const Image& img, const engine::Rect& r, const std::function<bool(const std::uint8_t*)>& match) {
  Box b;
  b.x0 = img.width;
  b.y0 = img.height;
  const int xa = std::max(0, static_cast<int>(r.x)), xb = std::min(img.width - 1, static_cast<int>(r.xMax()) - 1);
  // Engine rows count from the bottom.
  const int ya = std::max(0, img.height - static_cast<int>(r.yMax())),
            yb = std::min(img.height - 1, img.height - 1 - static_cast<int>(r.y));
  for (int y = ya; y <= yb; ++y)
    for (int x = xa; x <= xb; ++x)
      if (match(img.at(x, y))) {
        ++b.count;
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

bool IsWhite(const std::uint8_t* p) { return p[0] > 215 && p[1] > 215 && p[2] > 215; }

// Red is judged relative to blue and green, so dimmed cyan still passes: (60, 100, 120) does,
// while white fails.
bool IsArenaGlow(const std::uint8_t* p) {
  return p[2] > 110 && p[1] > 90 && p[0] < p[2] * 0.6f && p[0] < p[1] * 0.75f;
}

void KeepShot(const std::string& png, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(LUNDER_BINARY_DIR) / "tests" / "frontend" / "shots";
  std::filesystem::create_directories(dir, ec);
  std::filesystem::copy_file(png, dir / (name + ".png"), std::filesystem::copy_options::overwrite_existing, ec);
}

TempDir::TempDir() {
  std::random_device rd;
  path = std::filesystem::temp_directory_path() / ("lunder-window-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path);
}

// The error code keeps a failed removal from throwing out of a destructor, which would end the
// program.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

WindowTest::WindowTest() {
  // No display needed, and nothing opens on a developer's desktop while ./test runs.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  frontend::WindowTuning tuning;
  tuning.vsync = false;
  tuning.limitFrameRate = false;
  tuning.rememberSettings = false;
  frontend::SetWindowTuning(tuning);
  frontend::SetFrameObserver({});
  world.MakeCurrent();
  engine::Application::SetPersistentDataPath(dir.path.string());
  demo::Build(world, scene);
  options.width = 540;
  options.height = 960;
}

int WindowTest::RunWindow() { return app::RunInWindow(world, options, hooks); }

// The observer and tuning outlive a test, and observers capture the test's locals by reference, so
// both are reset here.
WindowTest::~WindowTest() {
  frontend::SetFrameObserver({});
  frontend::SetWindowTuning({});
}

}  // namespace harness
