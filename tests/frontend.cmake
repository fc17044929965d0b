# The window's tests read back PNGs and talk to SDL directly. The real-game window test
# runs the whole lunder program in its process, so it links the app.
# The window runs under the program's own loop, as lunder runs it, linked in rather than
# loaded as the program's module; the share sheet is the platform's, and the window lends it
# the screenshot.
target_link_libraries(test_frontend PRIVATE lunder_app_window lunder_platform SDL2::SDL2 PkgConfig::SDL2_IMAGE)
target_sources(test_frontend_game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/frontend/WindowHarness.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/frontend/Xvfb.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/frontend/DemoScene.cpp)
target_include_directories(test_frontend_game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/frontend)
target_link_libraries(test_frontend_game PRIVATE lunder_app_window SDL2::SDL2 PkgConfig::SDL2_IMAGE)
