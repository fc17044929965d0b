# The layers depend one way only (app -> game -> toolkit -> platform -> engine, app ->
# frontend -> platform and engine, tools -> toolkit): every include of the project's own
# headers is checked against that order, and the failure names the file and line.
find_program(BASH_EXECUTABLE bash)
if(BASH_EXECUTABLE)
  add_test(NAME layering_includes_run_one_way
           COMMAND ${BASH_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-layers ${PROJECT_SOURCE_DIR})
  set_tests_properties(layering_includes_run_one_way PROPERTIES TIMEOUT 60 LABELS layers)
endif()
