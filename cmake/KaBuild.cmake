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
  # Every test runs in its own process: a position-dependent program skips the
  # loader's relocation of its own image, a quarter of a short test's time
  # under the sanitizers. (ThreadSanitizer wants position-independent programs.)
  if(NOT KA_TSAN)
    target_link_options(${NAME} PRIVATE -no-pie)
  endif()
  target_include_directories(${NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} KaTestSupport GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "KA_SOURCE_DIR=${PROJECT_SOURCE_DIR};KA_BINARY_DIR=${CMAKE_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
