# The wallet's tests hold its file locked as another process would, through SQLite.
target_link_libraries(test_game_general PRIVATE SQLite::SQLite3)
