# The platform tests run a loopback cpp-httplib server (not header-only here), test the SDL
# backends (sound, the clipboard) and reach SDL directly to check them, and SQLite to hold
# a store file locked as another process would. The headers every area shares (tests/platform/*.h) sit above the areas,
# on each area's include path.
foreach(rel ${TEST_DIRS})
  string(REPLACE "/" "_" exe "test_${rel}")
  if(rel MATCHES "^platform(/|$)" AND TARGET ${exe})
    target_link_libraries(${exe} PRIVATE PkgConfig::HTTPLIB lunder_platform_sdl SDL2::SDL2 SQLite::SQLite3)
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform)
  endif()
endforeach()
