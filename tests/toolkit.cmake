# The toolkit's web-service tests post to real loopback servers: cpp-httplib in-process, the
# devserver's own core, and the lunder-devserver program itself.
foreach(exe test_toolkit_reporting test_toolkit_initialiser test_tools)
  if(TARGET ${exe})
    target_link_libraries(${exe} PRIVATE PkgConfig::HTTPLIB)
    if(TARGET lunder_devserver_core)
      target_link_libraries(${exe} PRIVATE lunder_devserver_core)
    endif()
  endif()
endforeach()
lunder_test_runs_programs(test_tools lunder-devserver)
