// Xvfb on a display it picks itself (-displayfd), stopped with the object.
#include "Xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace harness {

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "no pipe";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    error = "cannot fork";
    return;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 15000) > 0) {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    error = "Xvfb did not start (is the xvfb package installed?)";
    return;
  }
  display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // A program started on this display draws through Mesa and the X libraries, which keep
  // allocations for the life of the process that the leak checker (in a sanitizer build)
  // can neither name nor suppress; its other checks stay on.
  const char* asan = std::getenv("ASAN_OPTIONS");
  asanOptions_ = asan ? std::optional<std::string>(asan) : std::nullopt;
  const std::string options = asan && *asan ? std::string(asan) + ":detect_leaks=0" : "detect_leaks=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (asanOptions_) setenv("ASAN_OPTIONS", asanOptions_->c_str(), 1);
  else if (ok()) unsetenv("ASAN_OPTIONS");
}

}  // namespace harness
