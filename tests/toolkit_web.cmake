# The toolkit's web-service tests post to real loopback servers: cpp-httplib in-process, the
# devserver's own core, and the lunder-devserver program itself.
foreach(exe test_toolkit_reporting test_toolkit_initialiser test_tools)
  target_link_libraries(${exe} PRIVATE PkgConfig::HTTPLIB lunder_devserver_core)
endforeach()
lunder_test_runs_programs(test_tools lunder-devserver)
