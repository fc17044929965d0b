# Run as a script (cmake -P) at build time: writes OUTPUT, a C++ header that holds each of
# INPUTS (file paths separated by "|") as a string constant in NAMESPACE, byte for byte:
# FooBar.glsl becomes `inline constexpr const char* kFooBar`. The text goes in a raw string
# literal, so nothing in it is escaped or changed.
foreach(var INPUTS OUTPUT NAMESPACE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedText.cmake needs -D${var}=...")
  endif()
endforeach()

set(delimiter "text")
string(REPLACE "|" ";" inputs "${INPUTS}")
set(header "// Made at build time by cmake/EmbedText.cmake from the files named below: edit those.\n#pragma once\n\nnamespace ${NAMESPACE} {\n")
foreach(input IN LISTS inputs)
  get_filename_component(name "${input}" NAME_WE)
  get_filename_component(file "${input}" NAME)
  file(READ "${input}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} holds )${delimiter}\", which would end its raw string early")
  endif()
  string(APPEND header "\n// ${file}\ninline constexpr const char* k${name} = R\"${delimiter}(${text})${delimiter}\";\n")
endforeach()
string(APPEND header "\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}" "${header}")
