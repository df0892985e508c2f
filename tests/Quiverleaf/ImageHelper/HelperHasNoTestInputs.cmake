# The program users run holds none of the test-only helper's inputs: each of these texts is one that only the
# misbehaving helper's code knows, so finding one means that code was linked into the program.
# Run as: cmake -DPROGRAM=<helper> -DTEST_PROGRAM=<test-only helper> -P HelperHasNoTestInputs.cmake
set(test_inputs "measure as " " then hog" "-without-namespaces" "-unconfinable")
foreach(input ${test_inputs})
  file(STRINGS "${TEST_PROGRAM}" found LIMIT_COUNT 1 REGEX "${input}")
  if(NOT found)
    message(FATAL_ERROR "The test-only helper no longer holds \"${input}\": the list here is out of date.")
  endif()
  file(STRINGS "${PROGRAM}" found LIMIT_COUNT 1 REGEX "${input}")
  if(found)
    message(FATAL_ERROR "The image helper users run holds the test input \"${input}\".")
  endif()
endforeach()
