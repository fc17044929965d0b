// The windowed run: one function with labelled phases (initialise, loop, shut down) around
// an SDL2 window with an OpenGL 3.3 core context. It only draws and feeds input; the world's
// frame is the same one a headless run steps.
#include "frontend/Frontend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "frontend/ArenaScale.h"
#include "frontend/InputMapper.h"
#include "frontend/WindowSettings.h"
#include "gl/GL.h"
#include "render/SceneRenderer.h"
#include "render/TextAtlas.h"
#include "render/UIRenderer.h"
#include "window/DesktopServices.h"

namespace frontend {

namespace {

// One frame may not advance the game by more than this: a dragged or stalled window must
// not carry the runner through a block.
constexpr double kMaxFrameSeconds = 0.1;
// Length of a step in a fixed-step run. The clock plays no part in it there, so sixty steps make
// one second of game time on a fast and a slow machine alike.
constexpr double kFixedFrameSeconds = 1.0 / 60.0;
// Frame times go to the game in whole steps of 0.1 ms (the rest carried to the next frame):
// far finer than a frame's jitter, and a recorded run's frame times then pack small.
constexpr double kFrameTimeSteps = 10000.0;
// Stands in for the pacing when the game has set no positive target frame rate; at 60 a frame's
// budget is about 16.7 ms.
constexpr int kDefaultFrameRate = 60;

// Read at each use, so an observer set during a run is heard from then on. Each of its two hooks
// is tested before the call and may be left empty.
FrameObserver g_observer;
// RunWindowed copies this once at its start, so a later change does not reach a run in progress.
WindowTuning g_tuning;
// Paint sets both after drawing and the shutdown zeroes them. Zero means there is no picture to
// read, and SaveFramePng then returns false.
int g_captureWidth = 0, g_captureHeight = 0;  // the drawable of the frame being drawn

double WallSeconds() {
  using namespace std::chrono;
  // The steady clock never jumps when the system's time is changed. Its start point is arbitrary,
  // so only differences between two readings mean something.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Say(const std::string& line) { engine::Debug::Log("Window: " + line); }

// --- The window and its context ------------------------------------------------------------
struct GlWindow {
  // Owned together with the context, and both null until opened. After an Open that failed halfway
  // one of them may be set, so the caller still has to call Close.
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // True only when SDL accepted a swap interval, not merely because vsync was asked for.
  bool vsync = false;
  bool fullscreen = false;
  // The window's size is in screen points and the drawable's in pixels. On a high-density display
  // a 400 point wide window can have 800 pixels, so the two pairs must not be mixed.
  int windowW = 0, windowH = 0, drawW = 0, drawH = 0;
  WindowSettings windowed;  // the size to return to from full screen

  bool Open(const WindowSettings& s, bool wantVsync, std::string* error) {
    // SDL reads these attributes when it creates the window and the context, so they must all be
    // set before both calls below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // The desktop flavour of full screen keeps the display's current mode and stretches the window
    // over it, so the drawable gets the desktop's size rather than s.width by s.height.
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("Lunder", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height, flags);
    if (!window) {
      *error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window, kMinWindowWidth, kMinWindowHeight);
    context = SDL_GL_CreateContext(window);
    if (!context) {
      *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
      return false;
    }
    // The swap interval set next applies to the current context, so this has to come first.
    SDL_GL_MakeCurrent(window, context);
    vsync = false;
    if (wantVsync) {
      // Adaptive where the driver has it, else plain vsync; without either the loop paces itself.
      vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
      SDL_GL_SetSwapInterval(0);
    }
    fullscreen = s.fullscreen;
    // Kept even when opening in full screen: Refresh skips full-screen sizes, so this is then the
    // only size there is to go back to.
    windowed = s;
    windowed.fullscreen = false;
    Refresh();
    return true;
  }

  // Reads both sizes again after anything that may have changed them. Drawing, input scaling and
  // the engine's screen size all work from these four numbers.
  void Refresh() {
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(window, &drawW, &drawH);
    // Only a plain window's size is worth remembering. A maximised, minimised, full-screen or
    // empty size would otherwise replace the one the player chose.
    if (!fullscreen && !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) && windowW > 0 &&
        windowH > 0) {
      windowed.width = windowW;
      windowed.height = windowH;
    }
  }

  void SetFullscreen(bool on) {
    if (on == fullscreen) return;
    // On a refusal the flag keeps its old value, so it goes on describing the window as it really
    // is.
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      Say(std::string("full screen refused: ") + SDL_GetError());
      return;
    }
    // Must change before Refresh runs: when entering full screen, Refresh would otherwise store
    // the desktop's size as the windowed one.
    fullscreen = on;
    if (!on && windowed.width > 0) SDL_SetWindowSize(window, windowed.width, windowed.height);
    Refresh();
  }

  // The context goes before the window it draws to. Nulling both makes a second call do nothing,
  // and a half-opened window can be closed the same way.
  void Close() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
  }
};

// --- What draws a frame ------------------------------------------------------------------
bool IsSoftwareRenderer(const std::string& name) {
  // The driver's name usually carries more text around these words, so a match anywhere in it
  // counts; upper and lower case must agree.
  for (const char* s : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer", "swrast"})
    if (name.find(s) != std::string::npos) return true;
  return false;
}

// Holds what is needed to draw a frame, and is created only once a GL context is current. Init
// must have succeeded before Paint is called.
struct Painter {
  TextAtlas atlas;
  UIRenderer ui;
  SceneRenderer scene;
  // Raised by the loop before each regular Paint, so the first frame is 1. An extra picture
  // painted for the share sheet reuses the current number.
  std::int64_t frame = 0;
  // Present only at software quality and without a scale from the environment. When empty, the
  // render scale stays as it was set.
  std::optional<ArenaScaleGovernor> governor;

  // Pictures (--screenshot) are always drawn at full quality: they are not in a hurry.
  bool Init(const std::string& renderer, bool forPictures) {
    Quality q = IsSoftwareRenderer(renderer) && !forPictures ? Quality::Software : Quality::High;
    // The environment variable beats both the renderer's name and forPictures. Exactly "software"
    // picks the low quality; any other value, even an empty one, picks the high one.
    if (const char* env = std::getenv("LUNDER_QUALITY")) q = std::string(env) == "software" ? Quality::Software : Quality::High;
    // The quality is handed over before scene.Init runs, so the scene is set up knowing it.
    scene.SetQuality(q);
    // Stops at the first part that fails; the parts after it are then not initialised, and the
    // caller must drop the painter.
    if (!(atlas.Init() && ui.Init() && scene.Init())) return false;
    if (const char* env = std::getenv("LUNDER_RENDER_SCALE")) {
      // A scale given by hand stays fixed for the run, since no governor is created to change it.
      scene.SetRenderScale(static_cast<float>(std::atof(env)));
    } else if (q == Quality::Software) {
      // Start at the window's size and let the frames decide.
      governor.emplace();
      scene.SetRenderScale(governor->scale());
    }
    return true;
  }

  // Draws the scene first and the overlay over it, into the back buffer, without showing it. That
  // leaves the caller time to read the pixels before the swap. A null toast draws no message.
  void Paint(engine::World& world, int width, int height, double wallTime, const Toast* toast) {
    gl::ResetDrawCount();
    atlas.BeginFrame(frame);
    // Built once and passed to both the scene and the overlay, so the two work from the same list
    // of items.
    const std::vector<engine::UIDrawItem> items = engine::UI::BuildDrawList();
    scene.Draw(world, items, width, height, atlas, ui, wallTime);
    // The overlay is laid over the finished scene in drawing order, so depth and facing must not
    // reject any of it, whatever state the scene left behind.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it adds up as coverage. A half-transparent item over an
    // opaque pixel gives 0.5 * 1 + 1 * 0.5 = 1; with the colour's factors it would give 0.5 * 0.5
    // + 1 * 0.5 = 0.75 and leave the frame partly see-through.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ui.DrawOverlay(items, width, height, atlas, wallTime, toast);
    // Goes back to the same factors for colour and alpha, so later drawing does not inherit the
    // overlay's.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_captureWidth = width;
    g_captureHeight = height;
  }
};

// Local time down to the second, which makes names sort by age. The text is 22 characters long,
// well within the buffer.
std::string TimestampedName() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "lunder-%Y%m%d-%H%M%S", &tm);
  return buf;
}

// A free name in `folder` (two screenshots in one second must not overwrite each other).
std::string FreeScreenshotPath(const std::string& folder) {
  namespace fs = std::filesystem;
  // Taken once, so all candidates share one time even if the second changes during the search.
  const std::string base = TimestampedName();
  std::error_code ec;
  // Tries the plain name, then "-1", "-2" and so on up to "-999". If all of these exist, the plain
  // name is returned after the loop.
  for (int i = 0; i < 1000; ++i) {
    fs::path p = fs::path(folder) / (i == 0 ? base + ".png" : base + "-" + std::to_string(i) + ".png");
    // With the error code, exists does not throw. A folder that cannot be looked into counts as
    // having the name free, and the failure then shows when the picture is saved.
    if (!fs::exists(p, ec)) return p.string();
  }
  return (fs::path(folder) / (base + ".png")).string();
}

// Brings the window's facts to the input mapper and the engine. Call it after every change of size
// or mode: the pointer's scaling and the engine's screen size come from here.
void SyncDeviceFacts(GlWindow& w, InputMapper& input) {
  w.Refresh();
  input.SetViewport(w.windowW, w.windowH, w.drawW, w.drawH);
  // The engine is told only of a real change; SDL often sends two events for one resize, and the
  // second finds the sizes equal.
  if (engine::Screen::width() != w.drawW || engine::Screen::height() != w.drawH)
    engine::Screen::SetSize(w.drawW, w.drawH);
  // Also settles a request of the game: if full screen was refused, the engine is set back to the
  // window's real mode and the loop does not ask again every frame.
  engine::Screen::SetFullScreen(w.fullscreen);
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(w.window);
  // SDL gives a refresh rate of 0 when it does not know it; the engine then keeps the value it
  // had.
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    engine::Screen::SetRefreshRate(static_cast<unsigned>(mode.refresh_rate));
}

}  // namespace

void SetFrameObserver(FrameObserver observer) { g_observer = std::move(observer); }
void SetWindowTuning(WindowTuning tuning) { g_tuning = tuning; }

// Reads the back buffer, so it has to run after Paint and before the swap, which leaves that
// buffer's contents undefined. Returns false when nothing was painted or the file cannot be
// written.
bool SaveFramePng(const std::string& path) {
  const int w = g_captureWidth, h = g_captureHeight;
  if (w <= 0 || h <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // Reads from the window itself, whichever framebuffer the drawing before this had bound.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows start at the bottom; PNG's at the top.
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // With h = 3, output row 0 takes GL's row 2, row 1 stays in the middle and row 2 takes GL's row
  // 0.
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < h; ++y)
    std::copy_n(&pixels[static_cast<std::size_t>(h - 1 - y) * row], row, &flipped[static_cast<std::size_t>(y) * row]);
  // Alpha is every fourth byte, starting at index 3. What blending left there says nothing about
  // the picture, and a viewer would show it as transparency.
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  std::error_code ec;
  const std::filesystem::path target(path);
  // An error here is not reported by itself; without the folder, writing the PNG fails and the
  // function returns false.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // On a little-endian machine this format is the byte order R, G, B, A that GL delivered. The
  // surface only borrows the pixels, so "flipped" must live until it is freed.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(flipped.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return false;
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// Runs the game in a window until it is closed, the game quits, a hook says stop or the requested
// picture is done. Returns 0, or 1 when something failed to start or that picture could not be
// written.
int RunWindowed(engine::World& world, const app::LaunchOptions& options, const app::FrameHooks& hooks) {
  // ===================================================================================
  // Initialise
  // ===================================================================================
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");  // a touch also moves and presses the pointer
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // but a click is not a touch
  // Keeps a full-screen window up when another one takes the focus. Minimising would make the loop
  // below stop stepping and drawing altogether.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The desktop ties the window to the installed desktop entry (and its icon) by this name.
  // This SDL reads it from the environment only; a value the user set wins.
  const std::string appId = engine::Application::identifier();
  // Has to happen before the video subsystem starts, since SDL picks the name up from the
  // environment.
  setenv("SDL_VIDEO_X11_WMCLASS", appId.c_str(), 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", appId.c_str(), 0);
  TuneSoftwareRasterizer();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    engine::Debug::LogError(std::string("Window: SDL video does not start: ") + SDL_GetError());
    return 1;
  }
  // A game without a gamepad is still playable, so this failure is logged and the start goes on.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) Say(std::string("no gamepad support: ") + SDL_GetError());

  const WindowTuning tuning = g_tuning;
  const std::string settingsPath = DefaultWindowSettingsPath();
  std::optional<WindowSettings> remembered;
  if (tuning.rememberSettings) remembered = LoadWindowSettings(settingsPath);
  // These values remain if neither query gives an answer, so there is always an area to choose a
  // window size from.
  SDL_Rect usable{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const WindowSettings initial = ChooseInitialWindow(options, remembered, usable.w, usable.h);

  GlWindow win;
  std::string error;
  if (!win.Open(initial, tuning.vsync, &error)) {
    engine::Debug::LogError("Window: " + error);
    win.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return 1;
  }
  // Needs the current context that Open made. Either string may be null, which is why each use
  // below has a substitute.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  engine::SystemInfo::SetGraphicsDeviceName(renderer ? renderer : "OpenGL");

  // A picture run must not depend on the machine's speed, so asking for a screenshot switches to
  // fixed steps by itself.
  const bool fixedStep = options.screenshotAt.has_value() || tuning.fixedStep;
  auto painter = std::make_unique<Painter>();
  if (!painter->Init(renderer ? renderer : "", options.screenshotAt.has_value())) {
    engine::Debug::LogError("Window: the renderer does not start (see the errors above)");
    // Destroyed before the window closes, so that its parts still have a context for whatever they
    // free.
    painter.reset();
    win.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return 1;
  }
  // SDL can start with text input on; the game wants key presses, not typed text.
  SDL_StopTextInput();
  Say(std::string("OpenGL ") + (version ? version : "?") + " on " + (renderer ? renderer : "?") + ", " +
      std::to_string(win.drawW) + "x" + std::to_string(win.drawH) + (win.vsync ? ", vsync" : ", paced") +
      (painter->scene.quality() == Quality::Software ? ", software quality" : ""));

  InputMapper input;
  // The first step and the first pointer event already need the sizes, and a resize event may not
  // come before them.
  SyncDeviceFacts(win, input);
  // Pads already plugged in arrive as "added" events too, so they are opened there only.
  std::vector<SDL_GameController*> pads;

  Toast toast;
  auto showToast = [&toast](const std::string& message) {
    toast.text = message;
    toast.until = WallSeconds() + 3.5;
  };
  // The share sheet asks mid-frame; draw the world as it is now and read that picture.
  InstallDesktopServices(
      [&](const std::string& path) {
        // Nothing is swapped, so this picture is not shown; the frame's regular Paint draws over
        // it. No toast is passed, which keeps messages out of the shared picture.
        painter->Paint(world, win.drawW, win.drawH, WallSeconds(), nullptr);
        return SaveFramePng(path);
      },
      showToast);

  const double screenshotAt = options.screenshotAt.value_or(0);
  int exitCode = 0;
  bool focused = true, minimized = false, paused = false, screenshotWanted = false;
  double gameSeconds = 0;
  std::int64_t steps = 0;
  double lastFrameEnd = WallSeconds();
  // Kept apart from lastFrameEnd: this one measures game time and carries rounding remainders, the
  // other measures a whole frame for pacing and statistics.
  double lastStep = lastFrameEnd;
  bool sleepDisabled = false, cursorShown = true;
  double lastSwapSeconds = 0;

  // Takes the full new state, and each event passes on the half it does not change. Minimising
  // often arrives as a lost focus and then a minimise: the first pauses, the second changes
  // nothing. Play goes on only when the window is both focused and visible again.
  auto setPaused = [&](bool nowFocused, bool nowMinimized) {
    if (nowFocused != focused) world.SetApplicationFocus(nowFocused);
    focused = nowFocused;
    minimized = nowMinimized;
    const bool p = !focused || minimized;
    if (p == paused) return;
    paused = p;
    // The engine hears pause/resume: a run in progress resumes through its countdown.
    world.SetApplicationPaused(p);
    // The releases of keys held now may go to another window and never arrive here.
    if (p) input.ReleaseAll();
  };

  // ===================================================================================
  // Loop
  // ===================================================================================
  bool running = true;
  while (running) {
    if (g_observer.beforeEvents) g_observer.beforeEvents(painter->frame);

    // --- Events --------------------------------------------------------------------
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST: setPaused(false, minimized); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: setPaused(true, minimized); break;
            case SDL_WINDOWEVENT_MINIMIZED: setPaused(focused, true); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN: setPaused(focused, false); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: SyncDeviceFacts(win, input); break;
            default: break;
          }
          break;
        case SDL_CONTROLLERDEVICEADDED:
          // For an added pad "which" is a device index, good for opening it; for a removed one it
          // is the instance id, so the search below compares ids.
          if (SDL_IsGameController(e.cdevice.which))
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) pads.push_back(pad);
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          for (auto it = pads.begin(); it != pads.end(); ++it)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
              SDL_GameControllerClose(*it);
              pads.erase(it);
              break;
            }
          break;
        default:
          switch (input.Handle(e)) {
            case WindowAction::ToggleFullscreen:
              // The sync that follows also tells the engine of the new mode. Otherwise the check
              // for the game's own wish, further down, would switch it straight back.
              win.SetFullscreen(!win.fullscreen);
              SyncDeviceFacts(win, input);
              break;
            // Only noted here; the picture is taken once this frame has been painted.
            case WindowAction::Screenshot: screenshotWanted = true; break;
            case WindowAction::None: break;
          }
      }
    }
    if (!running) break;

    // While minimised nothing is seen: no frames, just wait for the window to come back.
    if (minimized) {
      // With a null pointer the event stays in the queue for the next round's poll. The wait ends
      // early when one arrives, else after a tenth of a second.
      SDL_WaitEventTimeout(nullptr, 100);
      // Both clocks restart, so the time spent minimised becomes neither a long step nor a slow
      // frame.
      lastStep = lastFrameEnd = WallSeconds();
      continue;
    }

    // The game may ask for full screen, the cursor or the screen's sleep.
    if (engine::Screen::fullScreen() != win.fullscreen) {
      win.SetFullscreen(engine::Screen::fullScreen());
      SyncDeviceFacts(win, input);
    }
    if (engine::Screen::cursorVisible() != cursorShown) {
      cursorShown = engine::Screen::cursorVisible();
      SDL_ShowCursor(cursorShown ? SDL_ENABLE : SDL_DISABLE);
    }
    const bool wantAwake = engine::Screen::sleepTimeout() == engine::Screen::NeverSleep;
    // SDL is called only when the wish changes, not every frame.
    if (wantAwake != sleepDisabled) {
      sleepDisabled = wantAwake;
      if (wantAwake) SDL_DisableScreenSaver();
      else SDL_EnableScreenSaver();
    }

    // --- Update ------------------------------------------------------------------
    input.ApplyFrame();
    if (hooks.beforeFrame && !hooks.beforeFrame()) break;
    // Asked before the step: a quit requested during a step lets that frame be drawn and ends the
    // loop in the next round.
    if (engine::Application::isQuitting()) break;
    const double stepStart = WallSeconds();
    // A stall of 2.5 s therefore advances the game by 0.1 s; the other 2.4 s are dropped and not
    // made up later.
    double dt = fixedStep ? kFixedFrameSeconds : std::clamp(stepStart - lastStep, 0.0, kMaxFrameSeconds);
    lastStep = stepStart;
    if (!fixedStep) {
      const double stepped = std::round(dt * kFrameTimeSteps) / kFrameTimeSteps;
      // Moves the start of the next frame by what rounding added or took. Of 0.016673 s the game
      // gets 0.0167, and the next frame counts 0.000027 s less, so errors do not pile up.
      lastStep -= dt - stepped;
      dt = stepped;
    }
    world.Step(static_cast<float>(dt));
    gameSeconds += dt;
    if (hooks.afterFrame) hooks.afterFrame(dt);
    const double stepEnd = WallSeconds();

    // --- Draw ----------------------------------------------------------------------
    // A picture run (--screenshot) draws only now and then until its frame comes: the
    // picture is the same, and it is ready much sooner on a software renderer.
    ++steps;
    // The small margin covers the rounding in adding up sixtieths: a sum just short of 1 still
    // counts as second 1, not one step later.
    const bool pictureDue = options.screenshotAt && gameSeconds + 1e-9 >= screenshotAt;
    // Steps 30, 60, 90 and so on are drawn while waiting; a screenshot asked for by key also
    // forces a draw.
    if (options.screenshotAt && !pictureDue && steps % 30 != 0 && !screenshotWanted) {
      lastFrameEnd = WallSeconds();
      continue;
    }
    const double now = WallSeconds();
    ++painter->frame;
    painter->Paint(world, win.drawW, win.drawH, now, toast.until > now ? &toast : nullptr);
    const double drawEnd = WallSeconds();

    FrameStats stats;
    stats.frame = painter->frame;
    stats.gameSeconds = gameSeconds;
    stats.stepSeconds = stepEnd - stepStart;
    // The time taken to issue the drawing; the graphics card may finish later, which then shows in
    // the swap.
    stats.drawSeconds = drawEnd - now;
    stats.drawCalls = gl::DrawsThisFrame();
    stats.textRenders = painter->atlas.rendersThisFrame();
    stats.width = win.drawW;
    stats.height = win.drawH;
    stats.renderScale = painter->scene.renderScale();
    // The swap of the previous frame, because this frame's is still to come when the statistics go
    // out.
    stats.swapSeconds = lastSwapSeconds;

    if (pictureDue) {
      if (SaveFramePng(options.screenshotPath)) {
        Say("wrote " + options.screenshotPath);
      } else {
        engine::Debug::LogError("Window: cannot write the screenshot " + options.screenshotPath);
        exitCode = 1;
      }
      // The rest of this round still runs, so the frame is also shown before the loop ends.
      running = false;
    }
    if (screenshotWanted) {
      screenshotWanted = false;
      const std::string path = FreeScreenshotPath(PicturesFolder());
      if (SaveFramePng(path)) showToast("Screenshot saved to " + path);
      else showToast("Could not save a screenshot in " + PicturesFolder());
      Say(toast.text);
    }
    // Called before the swap, so the observer can still save the frame. The frame time it gets
    // leaves out this frame's swap and pacing.
    if (g_observer.afterDraw) {
      stats.frameSeconds = WallSeconds() - lastFrameEnd;
      g_observer.afterDraw(stats);
    }
    const double swapStart = WallSeconds();
    SDL_GL_SwapWindow(win.window);
    lastSwapSeconds = WallSeconds() - swapStart;
    // Judged on the time including the swap, where a slow renderer's work can surface, but before
    // the pacing sleep, which would hide how fast the frame was.
    if (painter->governor && painter->governor->Observe(WallSeconds() - lastFrameEnd))
      painter->scene.SetRenderScale(painter->governor->scale());

    // --- Pace ----------------------------------------------------------------------
    if (!fixedStep && tuning.limitFrameRate) {
      const int fps = engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate()
                                                                 : kDefaultFrameRate;
      // At 60 frames a second the budget is 16.7 ms. A frame that took 6 ms sleeps about 10.7; one
      // that took 15.5 is past nine tenths of it and does not sleep.
      const double budget = 1.0 / fps;
      const double spent = WallSeconds() - lastFrameEnd;
      // Vsync paces already when it works; this only catches a display that ignores it.
      if (spent < budget * 0.9) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
    lastFrameEnd = WallSeconds();
  }

  // ===================================================================================
  // Shut down
  // ===================================================================================
  if (tuning.rememberSettings) {
    // Stores the windowed size beside the current mode, so a run that ends in full screen still
    // knows the size to return to.
    WindowSettings keep = win.windowed;
    keep.fullscreen = win.fullscreen;
    if (!SaveWindowSettings(settingsPath, keep)) Say("cannot remember the window in " + settingsPath);
  }
  // The installed callbacks refer to this function's locals, so they must be gone before the
  // painter and the window are.
  RemoveDesktopServices();
  for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
  painter.reset();
  win.Close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
  g_captureWidth = g_captureHeight = 0;
  return exitCode;
}

// Times a loop that only clears and swaps, with no world and no painter: what the window and its
// driver cost by themselves. It returns 1 if the window cannot open and 0 otherwise, even for zero
// frames.
int RunBareLoop(int width, int height, int frames, const std::function<void(const FrameStats&)>& onFrame) {
  TuneSoftwareRasterizer();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  GlWindow win;
  std::string error;
  WindowSettings s;
  s.width = width;
  s.height = height;
  if (!win.Open(s, g_tuning.vsync, &error)) {
    engine::Debug::LogError("Window: " + error);
    win.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 1;
  }
  double last = WallSeconds();
  for (int i = 0; i < frames; ++i) {
    SDL_Event e;
    // Events are fetched and dropped so that the desktop does not take the window for hung;
    // closing it does not end the loop.
    while (SDL_PollEvent(&e)) {
    }
    glViewport(0, 0, win.drawW, win.drawH);
    glClearColor(0.01f, 0.01f, 0.03f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(win.window);
    const double now = WallSeconds();
    FrameStats st;
    st.frame = i + 1;
    // Runs from swap to swap, so waiting for vsync is included.
    st.frameSeconds = now - last;
    st.width = win.drawW;
    st.height = win.drawH;
    last = now;
    if (onFrame) onFrame(st);
  }
  win.Close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return 0;
}

}  // namespace frontend
