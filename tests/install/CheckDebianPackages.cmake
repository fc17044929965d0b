# Makes the Debian packages of this build with CPack and reads them back: the game's
# package with dependencies dpkg-shlibdeps found, the toolkit's development files in a
# -dev package of their own, and neither holding the other's files.
# Called by CTest with BUILD_DIR and WORK_DIR set; prints "SKIPPED:" without dpkg's tools.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake)
require_variables(BUILD_DIR WORK_DIR)

find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS)
  message("SKIPPED: dpkg-deb and dpkg-shlibdeps (Debian: dpkg-dev) are needed to make the packages")
  return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}\n${err}")
endif()

function(read_package pattern out_fields out_files)
  file(GLOB debs ${WORK_DIR}/${pattern})
  list(LENGTH debs n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one ${pattern}, found: ${debs}")
  endif()
  execute_process(COMMAND ${DPKG_DEB} -f ${debs} Package Depends Section OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${DPKG_DEB} -c ${debs} OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
  message("${debs}:\n${fields}")
  set(${out_fields} "${fields}" PARENT_SCOPE)
  set(${out_files} "${files}" PARENT_SCOPE)
endfunction()

read_package("lunder_*.deb" game_fields game_files)
# Shared libraries the program links, as dpkg-shlibdeps names their packages.
expect("${game_fields}" "the game's dependencies" "Package: lunder" "Section: games" "libc6" "libsdl2-2.0-0"
       "libcurl4" "libsqlite3-0" "fonts-dejavu-core")
expect("${game_files}" "the game's package" "./usr/bin/lunder" "./usr/lib/lunder/lunder-window.so"
       "./usr/share/lunder/assets/localisation.json"
       "./usr/share/applications/com.vantorgames.lunder.desktop" "./usr/share/metainfo/com.vantorgames.lunder.metainfo.xml"
       "./usr/share/icons/hicolor/256x256/apps/com.vantorgames.lunder.png" "./usr/share/man/man6/lunder.6")
# Of /usr/lib, only the window module's folder: no static library, no CMake package.
string(REGEX REPLACE "[^\n]* \\./usr/lib/(lunder/[^\n]*)?\n" "" game_files_outside_module "${game_files}")
refuse("${game_files_outside_module}" "the game's package" "./usr/include/" "./usr/lib/" "lunder-devserver")

read_package("libostrel-toolkit-dev_*.deb" dev_fields dev_files)
expect("${dev_fields}" "the -dev package's dependencies" "Package: libostrel-toolkit-dev" "nlohmann-json3-dev"
       "libbullet-dev")
# The toolkit's libraries hold no SDL: the sound and clipboard backends are the window's.
refuse("${dev_fields}" "the -dev package's dependencies" "libsdl2")
expect("${dev_files}" "the -dev package" "./usr/include/ostrel/ToolkitManager.h" "./usr/lib/libostrel-toolkit.a"
       "./usr/lib/cmake/OstrelToolkit/OstrelToolkitConfig.cmake" "./usr/bin/lunder-devserver")
refuse("${dev_files}" "the -dev package" "./usr/bin/lunder\n" "./usr/share/lunder/")
file(REMOVE_RECURSE ${WORK_DIR}/_CPack_Packages)  # the staging copies, hundreds of MB
message("packages: the game and the toolkit's development files, apart")
