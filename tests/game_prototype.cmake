# The prototype scene, headless, for a minute of frames, untouched and played by a script
# of jumps and dashes: the run ends cleanly with no error or exception in its trace.
set(GAME_PROTOTYPE_NO_ERRORS "\"type\":\"(Error|Exception|Assert)\"")
add_test(NAME game_complete_prototype_minute
         COMMAND lunder --scene prototype --headless --frames 3600 --seed 1 --trace -
                 --data-dir ${CMAKE_CURRENT_BINARY_DIR}/game-prototype-minute)
add_test(NAME game_complete_prototype_played
         COMMAND lunder --scene prototype --headless --seed 2 --trace -
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/game/prototype/prototype_taps.script
                 --data-dir ${CMAKE_CURRENT_BINARY_DIR}/game-prototype-played)
set_tests_properties(game_complete_prototype_minute game_complete_prototype_played PROPERTIES
                     FAIL_REGULAR_EXPRESSION "${GAME_PROTOTYPE_NO_ERRORS}" TIMEOUT 60)
