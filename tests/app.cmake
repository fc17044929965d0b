# The app's tests run the built lunder executable: tell them where it is and build it first.
lunder_test_runs_programs(test_app lunder)
