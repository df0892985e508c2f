# Registers GoogleTest executables with CTest.
#
# By default every test case is a CTest test of its own, so a failure names its case. Starting a process costs
# most of a second under the sanitizers, though, so that build sets QUIVERBED_TEST_SHARDS: each executable then
# runs as that many processes, GoogleTest's sharding splitting its cases between them.
include(GoogleTest)

set(QUIVERBED_TEST_SHARDS 0 CACHE STRING "Processes per test executable (0: one CTest test per test case)")

# quiverbed_add_gtest(<target> [PROPERTIES <name> <value>...])
function(quiverbed_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  if(QUIVERBED_TEST_SHARDS GREATER 0)
    math(EXPR last "${QUIVERBED_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      set(name ${target})
      if(QUIVERBED_TEST_SHARDS GREATER 1)
        set(name ${target}.${shard})
      endif()
      add_test(NAME ${name} COMMAND ${target})
      set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${QUIVERBED_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}" ${arg_PROPERTIES})
    endforeach()
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${arg_PROPERTIES})
  endif()
endfunction()
