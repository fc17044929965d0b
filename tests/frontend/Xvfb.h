// A private X server for tests that need a real window system, in-process or for a
// program they start (DISPLAY is set for both).
#pragma once
#include <optional>
#include <string>

namespace harness {

// A private X server for the tests that need a real window system (the offscreen driver's
// surface cannot be resized): started on a free display, stopped with the test.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  bool ok() const { return !display.empty(); }
  std::string display, error;

 private:
  int pid_ = -1;
  std::optional<std::string> asanOptions_;  // as they were before this display
};

}  // namespace harness
