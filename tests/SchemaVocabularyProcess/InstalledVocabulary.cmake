# Proves each place the library looks for the vocabulary: an install prefix, the build tree, and the
# resources variable; and that a program outside both finds none, though the build tree is still there.
# Arguments: BUILD_DIR, PROBE (the probe program), WORK_DIR, BUILD_RESOURCES_DIR.
set(vocabulary schemaorg-30.0.jsonld)

function(expect_probe_loads probe expected_path)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${probe}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REAL_PATH "${expected_path}" expected)
  if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${probe} loaded '${output}' (exit ${result}); expected ${expected}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})

# Installed: the library finds share/quiverbed beside the bin directory of the running program.
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component QuiverbedVocabulary
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${prefix}/share/quiverbed/${vocabulary})
  message(FATAL_ERROR "installing the vocabulary into ${prefix} failed")
endif()
file(COPY ${PROBE} DESTINATION ${prefix}/bin)
get_filename_component(probe_name ${PROBE} NAME)
expect_probe_loads(${prefix}/bin/${probe_name} ${prefix}/share/quiverbed/${vocabulary} --unset=QUIVERBED_RESOURCES_DIR)

# Elsewhere, with nothing beside it: the build tree's copy.
file(COPY ${PROBE} DESTINATION ${WORK_DIR}/elsewhere/bin)
expect_probe_loads(${WORK_DIR}/elsewhere/bin/${probe_name} ${BUILD_RESOURCES_DIR}/${vocabulary}
                   --unset=QUIVERBED_RESOURCES_DIR)

# Outside any installation and build tree: nothing, not even the build tree this probe was built in.
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE outside OUTPUT_STRIP_TRAILING_WHITESPACE)
file(COPY ${PROBE} DESTINATION ${outside}/bin)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QUIVERBED_RESOURCES_DIR ${outside}/bin/${probe_name}
                RESULT_VARIABLE result OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${outside})
if(NOT output STREQUAL "unavailable")
  message(FATAL_ERROR "a probe outside the build tree loaded '${output}' (exit ${result}); expected none")
endif()

# The resources variable wins over both.
file(COPY ${BUILD_RESOURCES_DIR}/${vocabulary} DESTINATION ${WORK_DIR}/resources)
expect_probe_loads(${prefix}/bin/${probe_name} ${WORK_DIR}/resources/${vocabulary}
                   QUIVERBED_RESOURCES_DIR=${WORK_DIR}/resources)

file(REMOVE_RECURSE ${WORK_DIR})
