// Writes lunder(6) to standard output; the build installs what it prints.
#include <cstdio>
#include "app/ManPage.h"

int main() {
  const std::string page = app::ManPage();
  return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() ? 0 : 1;
}
