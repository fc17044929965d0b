// The SDL2 window with an OpenGL 3.3 core context, as the frame backend the program's loop
// drives: it reads the frame's events and input, then draws and shows the stepped world.
// It only draws and feeds input; the world's frame is the same one a headless run steps.
#include "frontend/Window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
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
#include "frontend/Frontend.h"
#include "frontend/InputMapper.h"
#include "frontend/WindowSettings.h"
#include "gl/GL.h"
#include "render/SceneRenderer.h"
#include "render/TextAtlas.h"
#include "render/UIRenderer.h"
#include "window/DesktopServices.h"

namespace frontend {

namespace {

// Used by Pace when the game has not set a positive target frame rate.
constexpr int kDefaultFrameRate = 60;

// Looked up at each use, so setting it takes effect even while a window is open; either hook may
// be empty.
FrameObserver g_observer;
// Window::Open copies this into its state. Set it before opening, as an open window does not see
// later changes.
WindowTuning g_tuning;
// Shared by all painting in this file: Paint writes the size, SaveFramePng reads it, and Close
// zeroes it so that no picture is read without a context.
int g_captureWidth = 0, g_captureHeight = 0;  // the drawable of the frame being drawn

double WallSeconds() {
  using namespace std::chrono;
  // Monotonic, so frame times cannot turn negative when the system's time is set back. The value
  // has no meaning by itself, only against another reading.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Say(const std::string& line) { engine::Debug::Log("Window: " + line); }

// --- The window and its context ------------------------------------------------------------
struct GlWindow {
  // Window and context belong to this struct, but no destructor frees them: every path that called
  // Open has to call Close, also when Open returned false.
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // What SDL granted, not what was wished for.
  bool vsync = false;
  bool fullscreen = false;
  // Points for the window, pixels for the drawable. They differ on high-density displays, and the
  // input mapper needs both to convert the pointer.
  int windowW = 0, windowH = 0, drawW = 0, drawH = 0;
  WindowSettings windowed;  // the size to return to from full screen

  bool Open(const WindowSettings& s, bool wantVsync, std::string* error) {
    // These only work on a window and context created afterwards, so none may move below the
    // creation calls.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Takes over the desktop's current mode instead of switching the display to the given size.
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
    // Must precede the swap interval, which belongs to the current context.
    SDL_GL_MakeCurrent(window, context);
    vsync = false;
    if (wantVsync) {
      // Adaptive where the driver has it, else plain vsync; without either the loop paces itself.
      vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
      SDL_GL_SetSwapInterval(0);
    }
    fullscreen = s.fullscreen;
    // Remembers the size asked for even when starting in full screen, where Refresh would not
    // record one.
    windowed = s;
    windowed.fullscreen = false;
    Refresh();
    return true;
  }

  // Called after each change of size or mode. The engine, the input mapper and the painter are all
  // given sizes read here.
  void Refresh() {
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(window, &drawW, &drawH);
    // Sizes the desktop imposed (maximised, minimised, full screen) are left out, so the
    // remembered size stays one the window had as a plain window.
    if (!fullscreen && !(SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) && windowW > 0 &&
        windowH > 0) {
      windowed.width = windowW;
      windowed.height = windowH;
    }
  }

  void SetFullscreen(bool on) {
    if (on == fullscreen) return;
    // If SDL refuses, nothing else changes and the flag still matches the window.
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      Say(std::string("full screen refused: ") + SDL_GetError());
      return;
    }
    // Set ahead of Refresh, which checks it; the other way round, entering full screen would
    // record the desktop's size as the windowed one.
    fullscreen = on;
    if (!on && windowed.width > 0) SDL_SetWindowSize(window, windowed.width, windowed.height);
    Refresh();
  }

  // Works for a window that is fully open, half open or already closed, since each handle is
  // tested and then nulled. The context is deleted while its window still exists.
  void Close() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
  }
};

// --- What draws a frame ------------------------------------------------------------------
bool IsSoftwareRenderer(const std::string& name) {
  // Looks for these words anywhere in the driver's name, with matching case, because drivers add
  // details around them.
  for (const char* s : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer", "swrast"})
    if (name.find(s) != std::string::npos) return true;
  return false;
}

// The drawing side of a frame. It needs a current GL context when Init runs, and its counter and
// governor are driven from Window::Draw.
struct Painter {
  TextAtlas atlas;
  UIRenderer ui;
  SceneRenderer scene;
  // Counts painted frames, not steps: a picture run steps many times without raising it.
  std::int64_t frame = 0;
  // Created only for software quality with no scale set by hand; Draw changes the scale only if it
  // exists.
  std::optional<ArenaScaleGovernor> governor;

  // Pictures (--screenshot) are always drawn at full quality: they are not in a hurry.
  bool Init(const std::string& renderer, bool forPictures) {
    Quality q = IsSoftwareRenderer(renderer) && !forPictures ? Quality::Software : Quality::High;
    // Overrides the choice above in both directions, for picture runs too. Only the exact text
    // "software" selects the low quality.
    if (const char* env = std::getenv("LUNDER_QUALITY")) q = std::string(env) == "software" ? Quality::Software : Quality::High;
    scene.SetQuality(q);
    // The first failure skips the remaining parts, and the painter is then unfit for Paint;
    // Window::Open discards it.
    if (!(atlas.Init() && ui.Init() && scene.Init())) return false;
    gl::ReleaseShaderCompiler();  // every program the frames use is built
    if (const char* env = std::getenv("LUNDER_RENDER_SCALE")) {
      // Rules out the governor, so a scale from the environment holds for as long as the window is
      // open.
      scene.SetRenderScale(static_cast<float>(std::atof(env)));
    } else if (q == Quality::Software) {
      // Start at the window's size and let the frames decide.
      governor.emplace();
      scene.SetRenderScale(governor->scale());
    }
    return true;
  }

  // Leaves a finished frame in the back buffer and does not swap, so that pictures can be read
  // from it first. It can run more than once for one frame: the last painting is what gets shown.
  void Paint(engine::World& world, int width, int height, double wallTime, const Toast* toast) {
    gl::ResetDrawCount();
    atlas.BeginFrame(frame);
    // One list serves both calls below, so the scene and the overlay agree on the items of this
    // frame.
    const std::vector<engine::UIDrawItem> items = engine::UI::BuildDrawList();
    scene.Draw(world, items, width, height, atlas, ui, wallTime);
    // The scene may leave depth testing and culling on, and either could swallow parts of the flat
    // overlay.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour mixes by the item's alpha, while alpha itself accumulates. An item of alpha 0.5 over
    // a pixel of alpha 1 keeps it at 0.5 + 1 * 0.5 = 1, where the colour's factors would lower it
    // to 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ui.DrawOverlay(items, width, height, atlas, wallTime, toast);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_captureWidth = width;
    g_captureHeight = height;
  }
};

// Built from local time to the second, year first, so an alphabetical listing is also one by time.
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
  const std::string base = TimestampedName();
  std::error_code ec;
  // The first candidate has no number and the following ones end in "-1" to "-999"; should all be
  // taken, the plain name is used.
  for (int i = 0; i < 1000; ++i) {
    fs::path p = fs::path(folder) / (i == 0 ? base + ".png" : base + "-" + std::to_string(i) + ".png");
    // This form of exists reports trouble through the code and not by throwing; it then answers
    // false, so the name is used and saving decides.
    if (!fs::exists(p, ec)) return p.string();
  }
  return (fs::path(folder) / (base + ".png")).string();
}

// The one place where size, mode and refresh rate pass from the window to the engine. Refresh
// comes first, as the rest reads the numbers it stores.
void SyncDeviceFacts(GlWindow& w, InputMapper& input) {
  w.Refresh();
  input.SetViewport(w.windowW, w.windowH, w.drawW, w.drawH);
  // Guards against repeating an unchanged size, for instance when one resize arrives as two
  // events.
  if (engine::Screen::width() != w.drawW || engine::Screen::height() != w.drawH)
    engine::Screen::SetSize(w.drawW, w.drawH);
  // After a refused request this puts the engine's flag back to the real mode, which stops
  // FollowTheGamesScreen from trying again each frame.
  engine::Screen::SetFullScreen(w.fullscreen);
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(w.window);
  // An unknown display or a rate of 0, SDL's word for unknown, leaves the engine's earlier rate in
  // place.
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    engine::Screen::SetRefreshRate(static_cast<unsigned>(mode.refresh_rate));
}

}  // namespace

void SetFrameObserver(FrameObserver observer) { g_observer = std::move(observer); }
void SetWindowTuning(WindowTuning tuning) { g_tuning = tuning; }

// Valid between a Paint and the swap after it, when the back buffer still holds that frame. False
// means nothing was painted yet, or no surface or file could be made.
bool SaveFramePng(const std::string& path) {
  const int w = g_captureWidth, h = g_captureHeight;
  if (w <= 0 || h <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // The scene may have left another framebuffer bound; the finished frame is in the window's own,
  // number 0.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Rows are delivered without padding, which the row arithmetic below relies on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows start at the bottom; PNG's at the top.
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < h; ++y)
    std::copy_n(&pixels[static_cast<std::size_t>(h - 1 - y) * row], row, &flipped[static_cast<std::size_t>(y) * row]);
  // Makes each pixel opaque. Blending leaves arbitrary alpha in the window's buffer, which is
  // invisible on screen but not in a PNG.
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  std::error_code ec;
  const std::filesystem::path target(path);
  // A bare file name has no parent and skips this. If the folder cannot be made, the save below
  // fails and reports it.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // Uses the pixels in place without a copy, so the vector has to outlast the surface. On
  // little-endian machines the format's bytes lie as R, G, B, A, just as GL wrote them.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(flipped.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return false;
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// --- The window as a frame backend ------------------------------------------------------
struct Window::State {
  explicit State(engine::World& w) : world(w) {}

  // Held by reference: the world must outlive the window.
  engine::World& world;
  WindowOptions options;
  WindowTuning tuning;
  std::string settingsPath;
  GlWindow win;
  std::unique_ptr<Painter> painter;
  InputMapper input;
  // Pads already plugged in arrive as "added" events too, so they are opened there only.
  std::vector<SDL_GameController*> pads;
  Toast toast;
  // Set as the last act of a successful Open. A failed Open has already cleaned up after itself,
  // so the destructor goes by this flag and does not do it twice.
  bool open = false;  // everything is up: closing gives it all back
  bool fixedStep = false;
  bool finished = false;
  int exitCode = 0;
  bool focused = true, minimized = false, paused = false, screenshotWanted = false;
  std::int64_t steps = 0;
  // The first is the end of the last frame, pacing included, or the last moment spent idle. The
  // second comes from the program's loop through StepStarting.
  double lastFrameEnd = 0, stepStart = 0;
  bool sleepDisabled = false, cursorShown = true;
  double lastSwapSeconds = 0;

  // The message shows for 3.5 s from now. Draw compares the end time with the clock, so nothing
  // has to clear it, and a newer message simply replaces it.
  void ShowToast(const std::string& message) {
    toast.text = message;
    toast.until = WallSeconds() + 3.5;
  }

  // Focus and visibility arrive as separate events but decide one pause together. If a window is
  // minimised after losing focus, the second event finds it paused already; once restored, it
  // stays paused until the focus is back too.
  void SetPaused(bool nowFocused, bool nowMinimized) {
    if (nowFocused != focused) world.SetApplicationFocus(nowFocused);
    focused = nowFocused;
    minimized = nowMinimized;
    const bool p = !focused || minimized;
    if (p == paused) return;
    paused = p;
    // The engine hears pause/resume: a run in progress resumes through its countdown.
    world.SetApplicationPaused(p);
    // Keys let go while another window has the focus send no event here, so they would otherwise
    // stay down.
    if (p) input.ReleaseAll();
  }

  // False: the window was closed.
  bool HandleEvents() {
    bool running = true;
    SDL_Event e;
    // The queue is emptied even after a quit event; the answer is given at the end.
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST: SetPaused(false, minimized); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: SetPaused(true, minimized); break;
            case SDL_WINDOWEVENT_MINIMIZED: SetPaused(focused, true); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN: SetPaused(focused, false); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: SyncDeviceFacts(win, input); break;
            default: break;
          }
          break;
        case SDL_CONTROLLERDEVICEADDED:
          // An added device is named by its index, a removed one by its instance id. That is why
          // the removal below asks each open pad for its id.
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
              // The user's own switch. Syncing at once makes the engine's flag agree, or
              // FollowTheGamesScreen would take the difference for a wish of the game and undo it.
              win.SetFullscreen(!win.fullscreen);
              SyncDeviceFacts(win, input);
              break;
            // Kept as a flag, since there is no finished frame to read while events are handled.
            case WindowAction::Screenshot: screenshotWanted = true; break;
            case WindowAction::None: break;
          }
      }
    }
    return running;
  }

  // The game may ask for full screen, the cursor or the screen's sleep.
  void FollowTheGamesScreen() {
    // A difference here can only be the game's wish, because each change made by the window itself
    // is followed by a sync.
    if (engine::Screen::fullScreen() != win.fullscreen) {
      win.SetFullscreen(engine::Screen::fullScreen());
      SyncDeviceFacts(win, input);
    }
    if (engine::Screen::cursorVisible() != cursorShown) {
      cursorShown = engine::Screen::cursorVisible();
      SDL_ShowCursor(cursorShown ? SDL_ENABLE : SDL_DISABLE);
    }
    const bool wantAwake = engine::Screen::sleepTimeout() == engine::Screen::NeverSleep;
    // Compared with the last wish passed on, so SDL hears only of changes.
    if (wantAwake != sleepDisabled) {
      sleepDisabled = wantAwake;
      if (wantAwake) SDL_DisableScreenSaver();
      else SDL_EnableScreenSaver();
    }
  }

  // Runs after Paint and before the swap. A requested picture ends the run whether or not it was
  // written, with the exit code telling which; a screenshot by key only leaves a message, seen
  // from the next painted frame on.
  void WritePictures(bool pictureDue) {
    if (pictureDue) {
      if (SaveFramePng(options.screenshotPath)) {
        Say("wrote " + options.screenshotPath);
      } else {
        engine::Debug::LogError("Window: cannot write the screenshot " + options.screenshotPath);
        exitCode = 1;
      }
      finished = true;
    }
    if (screenshotWanted) {
      screenshotWanted = false;
      const std::string path = FreeScreenshotPath(PicturesFolder());
      if (SaveFramePng(path)) ShowToast("Screenshot saved to " + path);
      else ShowToast("Could not save a screenshot in " + PicturesFolder());
      Say(toast.text);
    }
  }

  // Sleeps away what is left of the frame's time. Fixed-step runs skip it, as their game time does
  // not depend on how fast frames come.
  void Pace() {
    if (fixedStep || !tuning.limitFrameRate) return;
    const int fps =
        engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : kDefaultFrameRate;
    // At a target of 60 this is 16.7 ms: after 6 ms of work about 10.7 are slept, while 15.5 ms
    // lie above the nine-tenths mark of 15 and end the frame at once.
    const double budget = 1.0 / fps;
    const double spent = WallSeconds() - lastFrameEnd;
    // Vsync paces already when it works; this only catches a display that ignores it.
    if (spent < budget * 0.9) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
  }

  // Undoes Open in reverse dependency: callbacks first, as they use the painter, then the pads,
  // the painter, the window with its context, and SDL last.
  void Close() {
    if (tuning.rememberSettings) {
      // The size is the windowed one even when closing in full screen, so both can be restored
      // next time.
      WindowSettings keep = win.windowed;
      keep.fullscreen = win.fullscreen;
      if (!SaveWindowSettings(settingsPath, keep)) Say("cannot remember the window in " + settingsPath);
    }
    RemoveDesktopServices();
    for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
    pads.clear();
    painter.reset();
    win.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    g_captureWidth = g_captureHeight = 0;
    open = false;
  }
};

// Only makes the state; no window exists until Open succeeds, and Poll and Draw must not be called
// before that.
Window::Window(engine::World& world) : state_(std::make_unique<State>(world)) {}

Window::~Window() {
  if (state_->open) state_->Close();
}

bool Window::Open(const WindowOptions& options) {
  State& s = *state_;
  s.options = options;
  // Each early return below thus leaves 1 behind without setting it itself.
  s.exitCode = 1;  // until everything is up
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");  // a touch also moves and presses the pointer
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // but a click is not a touch
  // Losing the focus would otherwise minimise a full-screen window, and Poll would then answer
  // Idle and give no frames.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The desktop ties the window to the installed desktop entry (and its icon) by this name.
  // This SDL reads it from the environment only; a value the user set wins.
  const std::string appId = engine::Application::identifier();
  // Done before SDL's video starts, because that is when the name is read.
  setenv("SDL_VIDEO_X11_WMCLASS", appId.c_str(), 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", appId.c_str(), 0);
  TuneSoftwareRasterizer();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    engine::Debug::LogError(std::string("Window: SDL video does not start: ") + SDL_GetError());
    return false;
  }
  // Not fatal: keyboard, mouse and touch work without it.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) Say(std::string("no gamepad support: ") + SDL_GetError());

  s.tuning = g_tuning;
  s.settingsPath = DefaultWindowSettingsPath();
  std::optional<WindowSettings> remembered;
  if (s.tuning.rememberSettings) remembered = LoadWindowSettings(s.settingsPath);
  // A stand-by area, in case neither of the two queries below succeeds.
  SDL_Rect usable{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const WindowSettings initial = ChooseInitialWindow(options, remembered, usable.w, usable.h);

  std::string error;
  if (!s.win.Open(initial, s.tuning.vsync, &error)) {
    engine::Debug::LogError("Window: " + error);
    s.win.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return false;
  }
  // Valid only with the context made by win.Open; a null answer is replaced wherever the string is
  // used.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  engine::SystemInfo::SetGraphicsDeviceName(renderer ? renderer : "OpenGL");

  // Open asks for fixed steps here; the program's loop reads the answer through fixedStep() and
  // chooses the step's length itself.
  s.fixedStep = options.screenshotAt.has_value() || s.tuning.fixedStep;
  s.painter = std::make_unique<Painter>();
  if (!s.painter->Init(renderer ? renderer : "", options.screenshotAt.has_value())) {
    engine::Debug::LogError("Window: the renderer does not start (see the errors above)");
    // The painter goes while the context still exists, so its parts can give back what they hold
    // in GL.
    s.painter.reset();
    s.win.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return false;
  }
  SDL_StopTextInput();
  Say(std::string("OpenGL ") + (version ? version : "?") + " on " + (renderer ? renderer : "?") + ", " +
      std::to_string(s.win.drawW) + "x" + std::to_string(s.win.drawH) + (s.win.vsync ? ", vsync" : ", paced") +
      (s.painter->scene.quality() == Quality::Software ? ", software quality" : ""));

  // Gives the engine its screen size before the first step, without waiting for a resize event.
  SyncDeviceFacts(s.win, s.input);
  // The share sheet asks mid-frame; draw the world as it is now and read that picture.
  State* state = &s;
  // Both callbacks keep a plain pointer to the state. It lives on the heap and does not move, and
  // Close removes the callbacks before the state is destroyed.
  InstallDesktopServices(
      [state](const std::string& path) {
        // Overwrites the back buffer in the middle of a frame, which does no harm because Draw
        // paints it anew before showing it. The null toast keeps messages out of the picture.
        state->painter->Paint(state->world, state->win.drawW, state->win.drawH, WallSeconds(), nullptr);
        return SaveFramePng(path);
      },
      [state](const std::string& message) { state->ShowToast(message); });

  s.open = true;
  s.exitCode = 0;
  s.lastFrameEnd = WallSeconds();
  return true;
}

// First call of each frame: on Frame the program steps the world and then calls Draw. Closed and
// Idle return before the input is applied, so those changes stay queued.
Window::Input Window::Poll() {
  State& s = *state_;
  if (g_observer.beforeEvents) g_observer.beforeEvents(s.painter->frame);
  if (!s.HandleEvents()) return Input::Closed;
  // While minimised nothing is seen: no frames, just wait for the window to come back.
  if (s.minimized) {
    // Waits at most 100 ms and takes nothing from the queue; the next Poll handles the event that
    // ended the wait.
    SDL_WaitEventTimeout(nullptr, 100);
    // Keeps the time away from being counted as one very long frame.
    s.lastFrameEnd = WallSeconds();
    return Input::Idle;
  }
  s.FollowTheGamesScreen();
  // Comes after the events so that this frame's step already sees them.
  s.input.ApplyFrame();
  return Input::Frame;
}

bool Window::fixedStep() const { return state_->fixedStep; }
double Window::Now() { return WallSeconds(); }
// Only used for the statistics: Draw takes the time from here to its own start as the step's cost,
// with everything the loop does in between.
void Window::StepStarting(double now) { state_->stepStart = now; }
bool Window::finished() const { return state_->finished; }
int Window::exitCode() const { return state_->exitCode; }

// Paints, saves pictures, reports, swaps and paces, in that order. Pictures and the observer must
// come before the swap, while the back buffer still holds the frame.
void Window::Draw(double gameSeconds) {
  State& s = *state_;
  const double stepEnd = WallSeconds();
  // A picture run (--screenshot) draws only now and then until its frame comes: the
  // picture is the same, and it is ready much sooner on a software renderer.
  ++s.steps;
  // Sixty steps of a sixtieth may add up to slightly less than 1. The margin makes a picture asked
  // for at 1 s come at step 60 and not at 61.
  const bool pictureDue = s.options.screenshotAt && gameSeconds + 1e-9 >= *s.options.screenshotAt;
  // While a picture run waits, 29 of 30 steps return here unpainted, without swap or pacing,
  // unless a screenshot by key is due.
  if (s.options.screenshotAt && !pictureDue && s.steps % 30 != 0 && !s.screenshotWanted) {
    s.lastFrameEnd = WallSeconds();
    return;
  }
  Painter& painter = *s.painter;
  const double now = WallSeconds();
  // Raised before painting, so the atlas and the statistics see the same number, starting at 1.
  ++painter.frame;
  painter.Paint(s.world, s.win.drawW, s.win.drawH, now, s.toast.until > now ? &s.toast : nullptr);
  const double drawEnd = WallSeconds();

  FrameStats stats;
  stats.frame = painter.frame;
  stats.gameSeconds = gameSeconds;
  stats.stepSeconds = stepEnd - s.stepStart;
  // Covers handing the work to GL; what the graphics card still has to do can turn up in the
  // swap's time.
  stats.drawSeconds = drawEnd - now;
  stats.drawCalls = gl::DrawsThisFrame();
  stats.textRenders = painter.atlas.rendersThisFrame();
  stats.width = s.win.drawW;
  stats.height = s.win.drawH;
  stats.renderScale = painter.scene.renderScale();
  // One frame old, as this frame has not been swapped yet.
  stats.swapSeconds = s.lastSwapSeconds;

  s.WritePictures(pictureDue);
  if (g_observer.afterDraw) {
    // Measured only when someone listens. It includes writing pictures but not the coming swap or
    // the sleep in Pace.
    stats.frameSeconds = WallSeconds() - s.lastFrameEnd;
    g_observer.afterDraw(stats);
  }
  const double swapStart = WallSeconds();
  SDL_GL_SwapWindow(s.win.window);
  s.lastSwapSeconds = WallSeconds() - swapStart;
  // The governor sees work and swap but not the pacing sleep, so a fast frame still looks fast;
  // the scale is set again only when it reports a change.
  if (painter.governor && painter.governor->Observe(WallSeconds() - s.lastFrameEnd))
    painter.scene.SetRenderScale(painter.governor->scale());

  s.Pace();
  s.lastFrameEnd = WallSeconds();
}

// Measures the bare cost of clearing and swapping, as a base to compare real frames with. It uses
// its own window and SDL start, and gives both back before returning.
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
    // Discards the events; fetching them keeps the window responsive to the desktop, but a close
    // request has no effect.
    while (SDL_PollEvent(&e)) {
    }
    glViewport(0, 0, win.drawW, win.drawH);
    glClearColor(0.01f, 0.01f, 0.03f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(win.window);
    const double now = WallSeconds();
    FrameStats st;
    st.frame = i + 1;
    // The time between the ends of two swaps, so a vsync wait counts; the first one starts just
    // before the loop.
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
