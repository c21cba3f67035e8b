# Shared build helpers. Sources are gathered per folder so that adding a module
# needs no edit of the build files.

# ka_add_library(NAME DIRS <folders...> LIBS <libraries...>)
# A shared library from every .cpp below the folders (relative to the top).
function(ka_add_library NAME)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(SOURCES)
  foreach(DIR IN LISTS ARG_DIRS)
    file(GLOB_RECURSE DIR_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${DIR}/*.cpp)
    list(APPEND SOURCES ${DIR_SOURCES})
  endforeach()
  add_library(${NAME} SHARED ${SOURCES})
  target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${NAME} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# The precompiled test framework header the test programs share (made once).
function(ka_test_pch)
  if(TARGET KaTestPch)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/KaTestPch.cpp "// The precompiled test framework header is made from this file.\n")
  add_library(KaTestPch OBJECT ${CMAKE_BINARY_DIR}/KaTestPch.cpp)
  target_compile_options(KaTestPch PRIVATE ${KA_TEST_COMPILE_OPTIONS})
  target_link_libraries(KaTestPch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(KaTestPch PRIVATE <gtest/gtest.h>)
  # A header is reused only under the same code model: the object library and
  # the test programs both take the compiler's default one.
  set_target_properties(KaTestPch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
endfunction()

# Every test's temporary files go to one folder of the build (its TMPDIR),
# emptied before the tests run and checked after the last of them: what a test
# leaves behind there fails ScratchChecks.NothingLeft (tests/CMakeLists.txt).
set(KA_TEST_SCRATCH ${CMAKE_BINARY_DIR}/test-scratch)
set(KA_TEST_ENVIRONMENT "KA_SOURCE_DIR=${PROJECT_SOURCE_DIR};KA_BINARY_DIR=${CMAKE_BINARY_DIR};TMPDIR=${KA_TEST_SCRATCH}")

# ka_scratch_test(NAME...)
# A test added with add_test gets the tests' TMPDIR and runs between the
# scratch folder's preparation and its check.
function(ka_scratch_test)
  foreach(NAME IN LISTS ARGN)
    set_property(TEST ${NAME} APPEND PROPERTY ENVIRONMENT TMPDIR=${KA_TEST_SCRATCH})
    set_property(TEST ${NAME} APPEND PROPERTY FIXTURES_REQUIRED KaScratch)
  endforeach()
endfunction()

# ka_add_suite_tests(NAME)
# Registers one CTest test per test suite of a test program, named
# <program>.<suite>: once the program is linked, its suites are listed into a
# file that CTest reads. A process per suite instead of per test saves the
# start-up of a process (the loader, the bundled tables, and under the
# sanitizers their set-up and leak check) for every test.
function(ka_add_suite_tests NAME)
  set(KA_SUITE_FILE ${CMAKE_CURRENT_BINARY_DIR}/${NAME}_suites.cmake)
  set(KA_SUITE_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/${NAME}_include.cmake)
  add_custom_command(TARGET ${NAME} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D KA_PROGRAM=$<TARGET_FILE:${NAME}> -D KA_NAME=${NAME} -D KA_OUTPUT=${KA_SUITE_FILE}
            -D KA_WORKDIR=${CMAKE_BINARY_DIR} -D KA_SOURCE_DIR=${PROJECT_SOURCE_DIR} -D KA_BINARY_DIR=${CMAKE_BINARY_DIR}
            -D KA_SCRATCH=${KA_TEST_SCRATCH}
            -P ${PROJECT_SOURCE_DIR}/cmake/KaSuiteTests.cmake
    BYPRODUCTS ${KA_SUITE_FILE}
    VERBATIM)
  file(WRITE ${KA_SUITE_INCLUDE}
    "if(EXISTS \"${KA_SUITE_FILE}\")\n"
    "  include(\"${KA_SUITE_FILE}\")\n"
    "else()\n"
    "  add_test(${NAME}_NOT_BUILT ${NAME}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${KA_SUITE_INCLUDE})
endfunction()

# ka_add_test(NAME DIR <folder> [FLAT] LIBS <libraries...>)
# One GoogleTest program from every .cpp in a test folder (FLAT: not in its
# subfolders, which are programs of their own), registered with CTest.
function(ka_add_test NAME)
  cmake_parse_arguments(ARG "FLAT" "DIR" "LIBS" ${ARGN})
  if(ARG_FLAT)
    file(GLOB SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  else()
    file(GLOB_RECURSE SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  endif()
  if(NOT SOURCES)
    return()
  endif()
  add_executable(${NAME} ${SOURCES})
  target_compile_options(${NAME} PRIVATE ${KA_TEST_COMPILE_OPTIONS})
  # The test framework's header is most of a test file's compile time: every
  # test program reuses one precompiled copy of it.
  ka_test_pch()
  target_precompile_headers(${NAME} REUSE_FROM KaTestPch)
  set_target_properties(${NAME} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  # Test files share most of their headers and framework templates: compiled in
  # batches they cost about half the time, which every build of CI pays.
  if(KA_TEST_UNITY)
    set_target_properties(${NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KA_TEST_UNITY_BATCH})
  endif()
  # Every test runs in its own process: a position-dependent program skips the
  # loader's relocation of its own image, a quarter of a short test's time
  # under the sanitizers. (ThreadSanitizer wants position-independent programs.)
  if(NOT KA_TSAN)
    target_link_options(${NAME} PRIVATE -no-pie)
  endif()
  target_include_directories(${NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} KaTestSupport GTest::gtest_main GTest::gmock)
  if(KA_TEST_BY_SUITE)
    ka_add_suite_tests(${NAME})
  else()
    # Each property given here keeps one value only (a list is cut at its
    # first element), so the two variables go in two properties; the source
    # folder is the programs' own default.
    gtest_discover_tests(${NAME}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES ENVIRONMENT "KA_BINARY_DIR=${CMAKE_BINARY_DIR}"
                 ENVIRONMENT_MODIFICATION "TMPDIR=set:${KA_TEST_SCRATCH}" FIXTURES_REQUIRED KaScratch
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
