// Entry point of the lunder executable.
// Everything lives in the app library so tests can reach it.
#include "app/Host.h"

int main(int argc, char** argv) { return app::Main(argc, argv); }
