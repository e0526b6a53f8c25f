# Read by CTest after the discovered tests: the tests of e2e_long_tests carry
# the label "long" besides "e2e".
foreach(test IN LISTS e2e_long_tests_TESTS)
    set_tests_properties("${test}" PROPERTIES LABELS "e2e;long")
endforeach()
