# Installs the game into a fresh DESTDIR under /usr and checks what a desktop expects of
# it: the program, its window module, its assets, the desktop entry, the icon theme set, the
# metainfo and the manual. Then runs the installed lunder headless from an empty working
# folder with a home of its own and its window module taken away: it must find its
# installed assets, write only into its data folder, and say at most one plain line about
# the configuration server it cannot reach. Last, where Xvfb is installed, it opens its
# window through the installed module.
# Called by CTest with BUILD_DIR and WORK_DIR set.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptSupport.cmake)
require_variables(BUILD_DIR WORK_DIR)

file(REMOVE_RECURSE ${WORK_DIR})
set(destdir ${WORK_DIR}/destdir)
set(prefix ${destdir}/usr)
set(app_id com.vantorgames.lunder)

run(${CMAKE_COMMAND} -E env DESTDIR=${destdir}
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr --component lunder)

foreach(f bin/lunder lib/lunder/lunder-window.so share/lunder/assets/ToolkitLibrarySettings.json share/lunder/assets/localisation.json
          share/applications/${app_id}.desktop share/metainfo/${app_id}.metainfo.xml
          share/icons/hicolor/scalable/apps/${app_id}.svg share/man/man6/lunder.6)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(f include lib/cmake)
  if(EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the game's component holds development files: ${f}")
  endif()
endforeach()

# Each bitmap icon is a PNG of the size its folder names (width and height from IHDR).
foreach(size 48 128 256)
  set(png ${prefix}/share/icons/hicolor/${size}x${size}/apps/${app_id}.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "no ${size} px icon (is rsvg-convert installed?)")
  endif()
  file(READ ${png} head LIMIT 24 HEX)
  math(EXPR expected "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING ${head} 32 8 width)
  string(SUBSTRING ${head} 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT head MATCHES "^89504e47" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${png} is not a ${size} x ${size} PNG (${width} x ${height})")
  endif()
endforeach()

file(READ ${prefix}/share/applications/${app_id}.desktop entry)
if(NOT entry MATCHES "\nExec=lunder\n" OR NOT entry MATCHES "\nIcon=${app_id}\n" OR
   NOT entry MATCHES "\nCategories=Game;ArcadeGame;\n" OR NOT entry MATCHES "\nComment=[^\n]+")
  message(FATAL_ERROR "the desktop entry lacks its command, icon, comment or categories:\n${entry}")
endif()
file(READ ${prefix}/share/man/man6/lunder.6 page)
expect("${page}" "the manual" [[\-\-headless]] [[\-\-autoplay]] [[\-\-data\-dir]] [[\-\-verbose]])

# The validators of the desktop's own tools, where this machine has them.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(DESKTOP_FILE_VALIDATE)
  run(${DESKTOP_FILE_VALIDATE} ${prefix}/share/applications/${app_id}.desktop)
else()
  message("desktop-file-validate not found: the desktop entry was not validated")
endif()
if(APPSTREAMCLI)
  run(${APPSTREAMCLI} validate --no-net --pedantic ${prefix}/share/metainfo/${app_id}.metainfo.xml)
else()
  message("appstreamcli not found: the metainfo was not validated")
endif()

# The installed settings point the start-up call at a port of their own, so the log shows
# which settings the game read: the installed ones, not the source tree's.
set(settings ${prefix}/share/lunder/assets/ToolkitLibrarySettings.json)
file(READ ${settings} text)
string(REPLACE "127.0.0.1:8000/initialiser" "127.0.0.1:9/initialiser" text "${text}")
file(WRITE ${settings} "${text}")

set(home ${WORK_DIR}/home)
set(cwd ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${home} ${cwd})
# The bot's jumping off: the one run ends at the first block.
file(WRITE ${WORK_DIR}/bot-off.script "bot off\n")
# A headless game does not need the window module at all.
set(module ${prefix}/lib/lunder/lunder-window.so)
file(RENAME ${module} ${WORK_DIR}/lunder-window.so.away)
file(GLOB_RECURSE installed_before LIST_DIRECTORIES true ${destdir}/*)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=DISPLAY --unset=WAYLAND_DISPLAY HOME=${home}
          ${prefix}/bin/lunder --headless --autoplay 1 --seed 1 --script ${WORK_DIR}/bot-off.script
  WORKING_DIRECTORY ${cwd}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
message("installed lunder said:\n${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed lunder failed (${rc})")
endif()
if(NOT out MATCHES "run 1: loops [0-9]+")
  message(FATAL_ERROR "the bot's run line is missing")
endif()

# The terminal: without the configuration server, one plain line and nothing else.
string(REGEX REPLACE "[^\n]" "" breaks "${err}")
string(LENGTH "${breaks}" n)
if(n GREATER 1 OR (n EQUAL 1 AND NOT err MATCHES "^lunder: the configuration server was not reached; the game goes on"))
  message(FATAL_ERROR "the terminal shows more than one plain line")
endif()

# Where it wrote: its data folder and nothing else.
set(data ${home}/.local/share/lunder)
file(GLOB_RECURSE cwd_files LIST_DIRECTORIES true ${cwd}/*)
if(cwd_files)
  message(FATAL_ERROR "the installed lunder wrote into its working folder: ${cwd_files}")
endif()
file(GLOB_RECURSE outside LIST_DIRECTORIES false ${home}/*)
string(REGEX REPLACE "([.+])" "\\\\\\1" data_pattern "${data}")
list(FILTER outside EXCLUDE REGEX "^${data_pattern}/")
if(outside)
  message(FATAL_ERROR "the installed lunder wrote outside its data folder: ${outside}")
endif()
file(GLOB_RECURSE installed_after LIST_DIRECTORIES true ${destdir}/*)
if(NOT installed_before STREQUAL installed_after)
  message(FATAL_ERROR "the installed lunder changed its install tree")
endif()
if(NOT EXISTS ${data}/lunder.log)
  message(FATAL_ERROR "no log file in the data folder")
endif()
file(READ ${data}/lunder.log log)
if(NOT log MATCHES "Log: Lunder [0-9.]+: headless")
  message(FATAL_ERROR "the log file lacks the start line:\n${log}")
endif()
if(NOT log MATCHES "port 9 ")
  message(FATAL_ERROR "the installed lunder did not read its installed settings:\n${log}")
endif()

# The window, through the module where the install put it (one picture, then the end).
file(RENAME ${WORK_DIR}/lunder-window.so.away ${module})
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  # Mesa and the X libraries keep allocations a sanitizer build's leak checker cannot name.
  set(asan_options "$ENV{ASAN_OPTIONS}")
  if(asan_options)
    string(APPEND asan_options ":")
  endif()
  string(APPEND asan_options "detect_leaks=0")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=WAYLAND_DISPLAY HOME=${home} SDL_AUDIODRIVER=dummy
            ASAN_OPTIONS=${asan_options}
            ${XVFB_RUN} -a ${prefix}/bin/lunder --screenshot 0.25 ${WORK_DIR}/window.png --size 240x426
            --consent not-required --data-dir ${WORK_DIR}/window-data
    WORKING_DIRECTORY ${cwd}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 180)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK_DIR}/window.png)
    message(FATAL_ERROR "the installed lunder did not open its window (${rc}):\n${out}${err}")
  endif()
  message("installed lunder: the window opened through ${module}")
else()
  message("xvfb-run not found: the installed window was not opened")
endif()
message("installed lunder: assets found, wrote only to ${data}")
