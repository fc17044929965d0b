# The stress harnesses. test_stress (tests/stress): the store kill harness and its writer
# program, the real game against hostile servers, secrets. test_stress_threads
# (tests/stress/threads): in-process concurrency, the part the thread sanitizer runs.
add_executable(lunder-store-writer ${CMAKE_CURRENT_SOURCE_DIR}/stress/programs/StoreWriter.cpp)
target_link_libraries(lunder-store-writer PRIVATE lunder_game lunder_warnings)
foreach(exe test_stress test_stress_threads)
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/stress)
  target_link_libraries(${exe} PRIVATE ostrel-toolkit PkgConfig::HTTPLIB)
endforeach()
target_sources(test_stress_threads PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/stress/HostileServer.cpp)
lunder_test_runs_programs(test_stress lunder-store-writer lunder lunder-devserver)
