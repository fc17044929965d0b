# The end-to-end proofs (tests/app/integration) run the built lunder (which builds its
# window module) and lunder-devserver programs, with the app tests' process and trace helpers (and the private X server the
# windowed replay test runs lunder on) compiled in.
target_sources(test_app_integration PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/app/Process.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app/TraceMatch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/frontend/Xvfb.cpp)
target_include_directories(test_app_integration PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app
                                                        ${CMAKE_CURRENT_SOURCE_DIR}/frontend)
lunder_test_runs_programs(test_app_integration lunder lunder-devserver)

# A shared module that is not lunder's window module (it lacks the entry point), for the
# test of a broken module.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/not-a-window/NotAWindow.cpp
     "// Written by tests/integration.cmake: a module without lunder's window entry point.\n"
     "extern \"C\" int not_a_window() { return 0; }\n")
add_library(lunder-test-not-a-window MODULE ${CMAKE_CURRENT_BINARY_DIR}/not-a-window/NotAWindow.cpp)
target_compile_definitions(test_app_integration PRIVATE
  LUNDER_TEST_NOT_A_WINDOW="$<TARGET_FILE:lunder-test-not-a-window>")
add_dependencies(test_app_integration lunder-test-not-a-window)
