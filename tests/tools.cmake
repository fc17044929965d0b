# The devserver's tests post to its core in-process and to the lunder-devserver program.
if(TARGET test_tools)
  target_link_libraries(test_tools PRIVATE PkgConfig::HTTPLIB)
  if(TARGET lunder_devserver_core)
    target_link_libraries(test_tools PRIVATE lunder_devserver_core)
  endif()
endif()
lunder_test_runs_programs(test_tools lunder-devserver)
