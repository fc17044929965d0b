// The lunder program: sets up the process from its flags, builds the scene, and runs it in
// a window or headless. main() only calls Main(); tests drive RunHeadless directly.
#pragma once
#include <string>

#include "app/LaunchOptions.h"
#include "app/RunControl.h"
#include "app/WindowModule.h"

namespace app {

// The data folder when --data-dir is not given: $XDG_DATA_HOME/lunder, else ~/.local/share/lunder.
std::string DefaultDataDir();

// A run in a window goes through `runWindow`: the program's loads the window module
// (RunWindowModule), a test's runs the window it links (RunInWindow).
int Main(int argc, const char* const* argv, WindowRunner runWindow);

}  // namespace app
