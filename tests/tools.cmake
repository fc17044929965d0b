# The devserver's tests post to its core in-process and to the lunder-devserver program.
target_link_libraries(test_tools PRIVATE PkgConfig::HTTPLIB lunder_devserver_core)
lunder_test_runs_programs(test_tools lunder-devserver)
