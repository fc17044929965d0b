# The platform tests run a loopback cpp-httplib server (not header-only here) and reach
# SDL directly to check the clipboard, and SQLite to hold a store file locked as another
# process would. The headers every area shares (tests/platform/*.h) sit above the areas,
# on each area's include path.
foreach(rel ${TEST_DIRS})
  string(REPLACE "/" "_" exe "test_${rel}")
  if(rel MATCHES "^platform(/|$)" AND TARGET ${exe})
    target_link_libraries(${exe} PRIVATE PkgConfig::HTTPLIB SDL2::SDL2 SQLite::SQLite3)
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform)
  endif()
endforeach()
