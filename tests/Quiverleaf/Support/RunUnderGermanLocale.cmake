# Runs a test executable once under LC_ALL=de_DE.UTF-8, where printf and strtod write and read "1,5".
# Without a system-wide de_DE.UTF-8 the locale is compiled into the build folder and found through LOCPATH;
# without the locale sources either, the test reports itself skipped.
# -DEXECUTABLE=... -DFILTER=... -DLOCALE_DIR=... [-DWRAPPER=xvfb-run;-a]
execute_process(COMMAND locale -a OUTPUT_VARIABLE installed ERROR_QUIET)
set(environment LC_ALL=de_DE.UTF-8 QUIVERLEAF_EXPECT_DECIMAL_COMMA=1)
if(NOT installed MATCHES "de_DE\\.(utf8|UTF-8)")
  if(NOT EXISTS ${LOCALE_DIR}/de_DE.UTF-8/LC_NUMERIC)
    file(MAKE_DIRECTORY ${LOCALE_DIR})
    execute_process(COMMAND localedef -i de_DE -f UTF-8 ${LOCALE_DIR}/de_DE.UTF-8 RESULT_VARIABLE result
                    OUTPUT_QUIET ERROR_QUIET)
    if(NOT EXISTS ${LOCALE_DIR}/de_DE.UTF-8/LC_NUMERIC)
      message(FATAL_ERROR "de_DE.UTF-8 is neither installed nor buildable here (the locales package has its sources)")
    endif()
  endif()
  list(APPEND environment LOCPATH=${LOCALE_DIR})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${WRAPPER} ${EXECUTABLE} --gtest_filter=${FILTER}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tests failed under de_DE.UTF-8")
endif()
