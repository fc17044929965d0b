# Installs the toolkit package into a fresh prefix, builds the consumer project (its checks
# and the examples) against it and runs them, the examples against the installed
# lunder-devserver. Called by CTest with BUILD_DIR, SOURCE_DIR and WORK_DIR set.
include(${CMAKE_CURRENT_LIST_DIR}/../install/ScriptSupport.cmake)
require_variables(BUILD_DIR SOURCE_DIR WORK_DIR)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target ostrel-toolkit lunder-devserver)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component ostrel-toolkit)
if(NOT EXISTS ${prefix}/include/ostrel/setup/ToolkitLibrarySettings.h)
  message(FATAL_ERROR "public headers were not installed")
endif()
# Libraries built with sanitizers need a consumer built with the same ones.
set(sanitize_flags "")
if(SANITIZE)
  set(sanitize_flags "-DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE}" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE}")
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/build -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix} ${sanitize_flags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
execute_process(COMMAND ${WORK_DIR}/build/toolkit_consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer failed (${rc})")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/RunExamples.cmake)
