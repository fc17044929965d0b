# The toolkit's web-service tests (reporting, initialiser) post to real loopback servers:
# cpp-httplib in-process and the devserver's own core.
foreach(exe test_toolkit_reporting test_toolkit_initialiser)
  target_link_libraries(${exe} PRIVATE PkgConfig::HTTPLIB lunder_devserver_core)
endforeach()
