# cmake -D ROOT=<source tree> -P CheckFormat.cmake
# Fails when a source file differs from what clang-format makes of it with the
# repository's .clang-format; skipped (with a message) without clang-format.
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -D ROOT=<source tree> -P CheckFormat.cmake")
endif()

find_program(CLANG_FORMAT NAMES clang-format)
if(NOT CLANG_FORMAT)
  message("SKIPPED: clang-format is not installed, the formatting is not checked")
  return()
endif()

set(FOLDERS Platform KaHeaders KaHell KaCommon KaGame Host tools support tests bench fuzz)
set(SOURCES)
foreach(FOLDER IN LISTS FOLDERS)
  file(GLOB_RECURSE FOLDER_SOURCES ${ROOT}/${FOLDER}/*.cpp ${ROOT}/${FOLDER}/*.h)
  list(APPEND SOURCES ${FOLDER_SOURCES})
endforeach()
list(LENGTH SOURCES COUNT)

execute_process(
  COMMAND ${CLANG_FORMAT} --dry-run -Werror --ferror-limit=1 ${SOURCES}
  WORKING_DIRECTORY ${ROOT}
  RESULT_VARIABLE RESULT)
if(NOT RESULT EQUAL 0)
  message(FATAL_ERROR "clang-format would change the files above: run clang-format -i on them")
endif()
message("${COUNT} files formatted as .clang-format says")
