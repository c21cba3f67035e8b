# cmake -D FIRST=<shared library> -D SECOND=<shared library> -P CheckExports.cmake
# Fails when both libraries define the same dynamic symbol: the dynamic linker
# would silently bind every caller, the library's own ones too, to the one
# loaded first. Weak definitions (inline functions and templates, the same in
# both) are left out.
if(NOT DEFINED FIRST OR NOT DEFINED SECOND)
  message(FATAL_ERROR "usage: cmake -D FIRST=<lib> -D SECOND=<lib> -P CheckExports.cmake")
endif()

find_program(NM NAMES nm)
if(NOT NM)
  message("SKIPPED: nm is not installed, the exported symbols are not compared")
  return()
endif()

function(ka_strong_symbols LIBRARY OUT)
  execute_process(
    COMMAND ${NM} -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE LISTING
    RESULT_VARIABLE RESULT)
  if(NOT RESULT EQUAL 0)
    message(FATAL_ERROR "nm could not read ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" LINES "${LISTING}")
  set(NAMES)
  foreach(LINE IN LISTS LINES)
    if(LINE MATCHES "^[0-9a-fA-F]* *[TDBRGS] (.+)$")
      list(APPEND NAMES "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${OUT} ${NAMES} PARENT_SCOPE)
endfunction()

ka_strong_symbols(${FIRST} FIRST_NAMES)
ka_strong_symbols(${SECOND} SECOND_NAMES)
list(LENGTH FIRST_NAMES FIRST_COUNT)
list(LENGTH SECOND_NAMES SECOND_COUNT)
if(FIRST_COUNT EQUAL 0 OR SECOND_COUNT EQUAL 0)
  message(FATAL_ERROR "no defined symbols read from ${FIRST} or ${SECOND}")
endif()

set(BOTH)
foreach(NAME IN LISTS FIRST_NAMES)
  list(FIND SECOND_NAMES "${NAME}" INDEX)
  if(NOT INDEX EQUAL -1)
    list(APPEND BOTH "${NAME}")
  endif()
endforeach()
if(BOTH)
  list(REMOVE_DUPLICATES BOTH)
  foreach(NAME IN LISTS BOTH)
    message("defined by both libraries: ${NAME}")
  endforeach()
  list(LENGTH BOTH COUNT)
  message(FATAL_ERROR "${COUNT} symbol(s) defined by both libraries")
endif()
message("${FIRST_COUNT} and ${SECOND_COUNT} symbols, none defined by both libraries")
