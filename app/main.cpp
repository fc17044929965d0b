// Entry point of the lunder executable.
// Everything lives in the app library so tests can reach it; the window is a module the
// program loads only when it opens one.
#include "app/Host.h"

int main(int argc, char** argv) { return app::Main(argc, argv, app::RunWindowModule); }
