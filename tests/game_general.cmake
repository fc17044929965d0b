# The wallet's tests hold its file locked as another process would, through SQLite.
if(TARGET test_game_general)
  target_link_libraries(test_game_general PRIVATE SQLite::SQLite3)
endif()
