// The lunder program: sets up the process from its flags, builds the scene, and runs it in
// a window or headless. main() only calls Main(); tests drive RunHeadless directly.
#pragma once
#include <string>

#include "app/LaunchOptions.h"
#include "app/RunControl.h"

namespace app {

// The data folder when --data-dir is not given: $XDG_DATA_HOME/lunder, else ~/.local/share/lunder.
std::string DefaultDataDir();

int Main(int argc, const char* const* argv);

}  // namespace app
