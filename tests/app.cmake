# The app's tests run the built lunder executable: tell them where it is and build it first.
if(TARGET test_app AND TARGET lunder)
  target_compile_definitions(test_app PRIVATE LUNDER_EXE="$<TARGET_FILE:lunder>")
  add_dependencies(test_app lunder)
endif()
