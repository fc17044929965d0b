# The toolkit as an installed package: install it to a temporary prefix, build a project
# that only knows find_package(OstrelToolkit), and run it.
add_test(NAME toolkit_consumer_package
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DWORK_DIR=${PROJECT_BINARY_DIR}/consumer-check "-DSANITIZE=${LUNDER_SANITIZE}"
          -P ${PROJECT_SOURCE_DIR}/tests/consumer/RunConsumer.cmake)
# It builds in the build tree, as CPack's run does: one at a time (tests/install.cmake).
set_tests_properties(toolkit_consumer_package PROPERTIES TIMEOUT 600 LABELS package
  RESOURCE_LOCK lunder_install_tree)
