// The SDL2 + OpenGL window as a frame backend: the program's loop asks it for a frame's
// input, steps the world, and lets it draw and show that frame. It adds nothing to the
// game's rules; the world it draws is the one a headless run steps.
#pragma once
#include <memory>
#include <optional>
#include <string>

namespace engine { class World; }

namespace frontend {

// What the window opens with, as asked for on the command line.
struct WindowOptions {
  std::optional<int> width;   // with height: exactly this size (points)
  std::optional<int> height;
  bool fullscreen = false;
  // Step fixed frames (the same command gives the same picture), write the frame drawn at
  // this many seconds of game time as PNG, and end.
  std::optional<double> screenshotAt;
  std::string screenshotPath;
};

class Window {
 public:
  explicit Window(engine::World& world);
  ~Window();  // remembers window.cfg and gives back the window, its context and SDL
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // SDL video, the GL 3.3 core context and the renderers. False: logged; there is no window.
  bool Open(const WindowOptions& options);

  enum class Input {
    Frame,   // input is in; the frame goes on
    Idle,    // minimised: nothing is seen, so no frame (waited a little for events)
    Closed,  // the window was closed
  };
  // The frame's events: window actions, pads, focus and size, then the input for the game.
  Input Poll();

  // The frame's own time comes as fixed steps (--screenshot, or tuned so for tests).
  bool fixedStep() const;
  // The wall clock the window's frame times are read from, in seconds.
  static double Now();
  // The world is about to step, at `now`; the frame's statistics count from there.
  void StepStarting(double now);
  // Draws the stepped world (`gameSeconds` of it so far), writes a picture that is due,
  // shows the frame and paces to the target frame rate when nothing else does.
  void Draw(double gameSeconds);

  // The picture asked for at open is written (or could not be): the run is over.
  bool finished() const;
  // 0, or 1 when the window could not open or the picture asked for could not be written.
  int exitCode() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace frontend
