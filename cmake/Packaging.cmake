# Debian packages by CPack, from a release build:
#   cmake --preset release && cmake --build --preset release
#   (cd build/release && cpack -G DEB)
# lunder_<version>_<arch>.deb holds the game: the program, its window module in
# /usr/lib/lunder (dependencies of both found by dpkg-shlibdeps) and its data;
# libostrel-toolkit-dev_<version>_<arch>.deb holds the toolkit's headers, static libraries,
# CMake package and lunder-devserver, depending on the Debian -dev packages the toolkit's
# CMake package finds.
set(CPACK_PACKAGE_NAME lunder)
set(CPACK_PACKAGE_VENDOR "Vantor Games")
set(CPACK_PACKAGE_CONTACT "Vantor Games <support@vantorgames.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person arcade runner in a glowing arena")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL lunder ostrel-toolkit)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lunder.vantorgames.example/")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_LUNDER_PACKAGE_NAME lunder)
set(CPACK_DEBIAN_LUNDER_PACKAGE_SECTION games)
set(CPACK_DEBIAN_LUNDER_PACKAGE_SHLIBDEPS ON)
# Read at run time, not linked: the window's font and the GL drivers.
set(CPACK_DEBIAN_LUNDER_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_LUNDER_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_COMPONENT_LUNDER_DESCRIPTION
  "first-person arcade runner in a glowing arena\n"
  "Run laps of a glowing arena, tap to jump the blocks that drop onto the track one\n"
  "per lap, and keep going as the game speeds up every lap. Plays in a window or\n"
  "headless.")

set(CPACK_DEBIAN_OSTREL-TOOLKIT_PACKAGE_NAME libostrel-toolkit-dev)
set(CPACK_DEBIAN_OSTREL-TOOLKIT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_OSTREL-TOOLKIT_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_OSTREL-TOOLKIT_PACKAGE_DEPENDS
  "nlohmann-json3-dev, libsqlite3-dev, libssl-dev, libcurl4-openssl-dev | libcurl-dev, libdw-dev, libbullet-dev, uuid-dev")
set(CPACK_DEBIAN_OSTREL-TOOLKIT_PACKAGE_SUGGESTS "cmake, g++")
set(CPACK_COMPONENT_OSTREL-TOOLKIT_DESCRIPTION
  "Ostrel toolkit library for games (development files)\n"
  "Rewarded advertising with consent, error reporting, a start-up remote\n"
  "configuration and device utilities, with the engine and platform layers it\n"
  "stands on, as static libraries and a CMake package (find_package(OstrelToolkit)).\n"
  "Includes lunder-devserver, a local stand-in for the toolkit's web services.")

include(CPack)
