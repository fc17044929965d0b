// lunder(6), the manual page: every flag as --help lists it, then the files and the
// environment the program reads.
#pragma once
#include <string>

namespace app {

// The page in roff (man macros).
std::string ManPage();

}  // namespace app
