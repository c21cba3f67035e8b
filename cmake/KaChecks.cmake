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

# ... and a game folder reached past its Services.h.
set(KA_PRIVATE_SAMPLE ${CMAKE_BINARY_DIR}/private-include-sample)
file(WRITE ${KA_PRIVATE_SAMPLE}/KaGame/GAME/Reach.cpp "#include \"KaGame/MONSTER/MonsterInternal.h\"\n")
add_test(NAME SourceChecks.IncludesRefusesPrivateHeader
  COMMAND ${CMAKE_COMMAND} -D ROOT=${KA_PRIVATE_SAMPLE} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake)
set_tests_properties(SourceChecks.IncludesRefusesPrivateHeader PROPERTIES
  PASS_REGULAR_EXPRESSION "MONSTER is reached only through its Services.h")

add_test(NAME SourceChecks.Format
  COMMAND ${CMAKE_COMMAND} -D ROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckFormat.cmake)
set_tests_properties(SourceChecks.Format PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: clang-format")

# The two libraries never define the same exported symbol; the check must see
# one where a library is compared with itself.
add_test(NAME SourceChecks.ExportsDoNotOverlap
  COMMAND ${CMAKE_COMMAND} -D FIRST=$<TARGET_FILE:KaGame> -D SECOND=$<TARGET_FILE:KaCommon>
          -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
set_tests_properties(SourceChecks.ExportsDoNotOverlap PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: nm")
add_test(NAME SourceChecks.ExportsOverlapIsSeen
  COMMAND ${CMAKE_COMMAND} -D FIRST=$<TARGET_FILE:KaCommon> -D SECOND=$<TARGET_FILE:KaCommon>
          -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
set_tests_properties(SourceChecks.ExportsOverlapIsSeen PROPERTIES
  PASS_REGULAR_EXPRESSION "defined by both libraries: KaCommonGetExport")
