# The end-to-end proofs (tests/app/integration) run the built lunder and lunder-devserver
# programs, with the app tests' process and trace helpers (and the private X server the
# windowed replay test runs lunder on) compiled in.
target_sources(test_app_integration PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/app/Process.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/app/TraceMatch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/frontend/Xvfb.cpp)
target_include_directories(test_app_integration PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app
                                                        ${CMAKE_CURRENT_SOURCE_DIR}/frontend)
lunder_test_runs_programs(test_app_integration lunder lunder-devserver)
