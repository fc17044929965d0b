# The platform tests run a loopback cpp-httplib server (not header-only here) and reach
# SDL directly to check the clipboard, and SQLite to hold a store file locked as another
# process would.
target_link_libraries(test_platform PRIVATE PkgConfig::HTTPLIB SDL2::SDL2 SQLite::SQLite3)
