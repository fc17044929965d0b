# The platform tests run a loopback cpp-httplib server; that library is not header-only here.
if(TARGET test_platform)
  target_link_libraries(test_platform PRIVATE PkgConfig::HTTPLIB)
endif()
