# Source checks registered as tests: no upward include between the layers,
# and every source file formatted by clang-format.
add_test(NAME SourceChecks.Includes
  COMMAND ${CMAKE_COMMAND} -D ROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake)

# The include check must see an upward include: a small tree that has one.
set(KA_UPWARD_SAMPLE ${CMAKE_BINARY_DIR}/upward-include-sample)
file(WRITE ${KA_UPWARD_SAMPLE}/Platform/Upward.h "#include \"KaCommon/DATATBLS/DataTbls.h\"\n")
add_test(NAME SourceChecks.IncludesRefusesUpward
  COMMAND ${CMAKE_COMMAND} -D ROOT=${KA_UPWARD_SAMPLE} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake)
set_tests_properties(SourceChecks.IncludesRefusesUpward PROPERTIES
  PASS_REGULAR_EXPRESSION "Platform must not include KaCommon")

add_test(NAME SourceChecks.Format
  COMMAND ${CMAKE_COMMAND} -D ROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckFormat.cmake)
set_tests_properties(SourceChecks.Format PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: clang-format")
