# The examples/ programs, run as their README says, against the installed package: the
# reports-and-configuration example against the installed lunder-devserver (on a free
# port, for at most a minute), the rewarded-ad example once for each outcome.
# Included by RunConsumer.cmake with `prefix` and WORK_DIR set and the programs built.
set(examples ${WORK_DIR}/build/examples)
set(devserver ${prefix}/bin/lunder-devserver)
if(NOT EXISTS ${devserver})
  message(FATAL_ERROR "lunder-devserver was not installed with the toolkit")
endif()

# --- reports-and-configuration, against the development server ----------------------------
set(server_dir ${WORK_DIR}/devserver)
file(MAKE_DIRECTORY ${server_dir})
file(WRITE ${server_dir}/config.json
     [[{"version": "1.0.0", "config_version": 3, "ad_time": 45, "blocks_per_lap": 2, "arena_colour": "#19e6ff"}]])
execute_process(
  COMMAND sh -c [[timeout 60 "$0" --port 0 --api-key example-api-key --reports "$1" --config "$2" >"$3" 2>&1 </dev/null & echo $!]]
          ${devserver} ${server_dir}/reports.jsonl ${server_dir}/config.json ${server_dir}/out.txt
  OUTPUT_VARIABLE server_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(port "")
foreach(i RANGE 100)
  if(EXISTS ${server_dir}/out.txt)
    file(READ ${server_dir}/out.txt banner)
    if(banner MATCHES "listening on http://127\\.0\\.0\\.1:([0-9]+)/")
      set(port ${CMAKE_MATCH_1})
      break()
    endif()
  endif()
  execute_process(COMMAND sleep 0.1)
endforeach()
if(port)
  execute_process(COMMAND ${examples}/reports-and-configuration --server http://127.0.0.1:${port}
                          --data-dir ${WORK_DIR}/reports-data
                  WORKING_DIRECTORY ${examples} TIMEOUT 60
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
execute_process(COMMAND kill ${server_pid})
if(NOT port)
  message(FATAL_ERROR "lunder-devserver did not start:\n${banner}")
endif()
message("reports-and-configuration:\n${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "reports-and-configuration failed (${rc}):\n${out}\n${err}")
endif()
expect("${out}" "what reports-and-configuration said"
       "configuration 3: 2 blocks a lap, arena colour #19e6ff, 45 s between interstitials"
       "exception report sent: yes")
# The server kept one report of the logged error (its duplicate and the noise were not
# sent) and one of the exception, both tagged by the filter.
file(STRINGS ${server_dir}/reports.jsonl reports)
list(LENGTH reports count)
string(REGEX MATCHALL "The arena could not load its block layout" logged "${reports}")
list(LENGTH logged logged)
if(NOT count EQUAL 2 OR NOT logged EQUAL 1 OR reports MATCHES "\\[Noise\\]" OR NOT reports MATCHES "No track to run on")
  message(FATAL_ERROR "the server kept other reports than the two expected:\n${reports}")
endif()
foreach(report ${reports})
  if(NOT report MATCHES [=["Tags":\["example","desktop"\]]=])
    message(FATAL_ERROR "a report without the filter's tags: ${report}")
  endif()
endforeach()

# --- rewarded-ad, once for each outcome ----------------------------------------------------
set(cases "fill 6 rewarded: the player gets 10 credits"
          "fill 2 not rewarded: closed early"
          "show-fails 1 not rewarded:"
          "no-fill 1 no advertisement ready")
set(n 0)
foreach(c IN LISTS cases)
  string(REGEX MATCH "^([a-z-]+) ([0-9]+) (.*)$" parts "${c}")
  set(mode ${CMAKE_MATCH_1})
  set(watch ${CMAKE_MATCH_2})
  set(expected "${CMAKE_MATCH_3}")
  math(EXPR n "${n} + 1")
  execute_process(COMMAND ${examples}/rewarded-ad --ads ${mode} --watch ${watch} --data-dir ${WORK_DIR}/ads-data-${n}
                  WORKING_DIRECTORY ${examples} TIMEOUT 60
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("rewarded-ad --ads ${mode} --watch ${watch}:\n${out}")
  string(FIND "${out}" "${expected}" at)
  if(NOT rc EQUAL 0 OR at LESS 0)
    message(FATAL_ERROR "rewarded-ad --ads ${mode} did not end with '${expected}' (${rc}):\n${out}\n${err}")
  endif()
  # A shown advertisement pauses the game's sound and gives it back; a failed show only
  # gives it back.
  if(mode STREQUAL "fill" AND NOT out MATCHES "sound paused for the advertisement\n")
    message(FATAL_ERROR "rewarded-ad --ads ${mode}: the game's sound was never paused")
  endif()
  if(NOT mode STREQUAL "no-fill" AND NOT out MATCHES "sound back\n")
    message(FATAL_ERROR "rewarded-ad --ads ${mode}: the game's sound never came back")
  endif()
endforeach()
