# Run after a test program is linked (cmake -P): lists the program's test
# suites and writes a CTest file with one test per suite, the program run with
# a filter on that suite.
# In: KA_PROGRAM, KA_NAME, KA_OUTPUT, KA_WORKDIR, KA_SOURCE_DIR, KA_BINARY_DIR and
# KA_SCRATCH (the tests' TMPDIR, prepared and checked by the KaScratch fixture).
execute_process(COMMAND ${KA_PROGRAM} --gtest_list_tests
                WORKING_DIRECTORY ${KA_WORKDIR}
                OUTPUT_VARIABLE KA_LIST
                ERROR_VARIABLE KA_ERRORS
                RESULT_VARIABLE KA_RESULT
                TIMEOUT 120)
if(NOT KA_RESULT EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${KA_PROGRAM} failed (${KA_RESULT}):\n${KA_LIST}\n${KA_ERRORS}")
endif()

string(REPLACE ";" "\\;" KA_LIST "${KA_LIST}")
string(REPLACE "\n" ";" KA_LINES "${KA_LIST}")
set(KA_OUT "")
set(KA_COUNT 0)
foreach(KA_LINE IN LISTS KA_LINES)
  # A suite line starts in the first column and ends with its dot; typed and
  # value-parameterised suites add a comment after it.
  if(KA_LINE MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.(  #.*)?$")
    set(KA_SUITE ${CMAKE_MATCH_1})
    set(KA_TEST "${KA_NAME}.${KA_SUITE}")
    # Suites named ...Rules check what every edit of the data tables must
    # keep; they carry the label "rules" too (ctest -L rules).
    set(KA_LABELS "${KA_NAME}")
    if(KA_SUITE MATCHES "Rules$")
      string(APPEND KA_LABELS ";rules")
    endif()
    string(APPEND KA_OUT
      "add_test([=[${KA_TEST}]=] [=[${KA_PROGRAM}]=] [=[--gtest_filter=${KA_SUITE}.*]=])\n"
      "set_tests_properties([=[${KA_TEST}]=] PROPERTIES WORKING_DIRECTORY [=[${KA_WORKDIR}]=]"
      " ENVIRONMENT [=[KA_SOURCE_DIR=${KA_SOURCE_DIR};KA_BINARY_DIR=${KA_BINARY_DIR};TMPDIR=${KA_SCRATCH}]=]"
      " FIXTURES_REQUIRED KaScratch LABELS [=[${KA_LABELS}]=])\n")
    math(EXPR KA_COUNT "${KA_COUNT} + 1")
  endif()
endforeach()
if(KA_COUNT EQUAL 0)
  message(FATAL_ERROR "${KA_PROGRAM} lists no test suite")
endif()
file(WRITE ${KA_OUTPUT} "${KA_OUT}")
