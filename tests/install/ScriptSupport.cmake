# What the CTest scripts of installed and packaged builds share: their required variables and
# a command that must succeed.
macro(require_variables)
  foreach(var ${ARGN})
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${var} is not set")
    endif()
  endforeach()
endmacro()

# Runs a command; its output is shown only when it fails, and the script stops then.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

# Stops the script unless `text` holds every one of the texts after `what` (named in the message).
function(expect text what)
  foreach(needle ${ARGN})
    string(FIND "${text}" "${needle}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${what} lacks ${needle}:\n${text}")
    endif()
  endforeach()
endfunction()

# Stops the script when `text` holds any of the texts after `what`.
function(refuse text what)
  foreach(needle ${ARGN})
    string(FIND "${text}" "${needle}" at)
    if(NOT at LESS 0)
      message(FATAL_ERROR "${what} holds ${needle}")
    endif()
  endforeach()
endfunction()
