# The window's tests read back PNGs and talk to SDL directly.
if(TARGET test_frontend)
  target_link_libraries(test_frontend PRIVATE SDL2::SDL2 PkgConfig::SDL2_IMAGE)
endif()
