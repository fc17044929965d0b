# The wallet's tests hold its file locked as another process would, through SQLite; the
# cues' tests play the game's sounds through the platform's SDL2_mixer backend.
target_link_libraries(test_game_general PRIVATE SQLite::SQLite3 lunder_platform_sdl)
