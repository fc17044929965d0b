# The game as installed: cmake --install into a temporary DESTDIR, then the installed
# lunder run headless from a folder of its own; and the Debian packages CPack makes of this
# build. Both reuse the debug build rather than building a release.
add_test(NAME lunder_installed
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${PROJECT_BINARY_DIR}/install-check
          -P ${PROJECT_SOURCE_DIR}/tests/install/RunInstalled.cmake)
set_tests_properties(lunder_installed PROPERTIES TIMEOUT 300 LABELS package)

add_test(NAME lunder_debian_packages
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${PROJECT_BINARY_DIR}/deb-check
          -P ${PROJECT_SOURCE_DIR}/tests/install/CheckDebianPackages.cmake)
set_tests_properties(lunder_debian_packages PROPERTIES TIMEOUT 600 LABELS package SKIP_REGULAR_EXPRESSION "SKIPPED:"
  # Installing and packaging read the build tree that CPack and the consumer test build in:
  # one at a time.
  RESOURCE_LOCK lunder_install_tree)
set_tests_properties(lunder_installed PROPERTIES RESOURCE_LOCK lunder_install_tree)
