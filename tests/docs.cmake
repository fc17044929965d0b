# The toolkit's reference builds from its headers without a warning (the Doxyfile makes any
# warning an error), into the build tree.
# doxygen comes from scripts/install-deps.
find_program(DOXYGEN_EXECUTABLE doxygen REQUIRED)
file(WRITE ${PROJECT_BINARY_DIR}/Doxyfile.check
     "@INCLUDE = ${PROJECT_SOURCE_DIR}/toolkit/Doxyfile\nOUTPUT_DIRECTORY = ${PROJECT_BINARY_DIR}/doxygen\n")
add_test(NAME toolkit_reference_docs COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile.check
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(toolkit_reference_docs PROPERTIES LABELS docs FAIL_REGULAR_EXPRESSION "warning:|error:")
