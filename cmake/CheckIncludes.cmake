# cmake -D ROOT=<source tree> -P CheckIncludes.cmake
# Fails when a lower layer includes a higher one: the platform stand-ins know
# nothing of the rules libraries, the shared headers nothing of either library,
# and the rules library nothing of the game library.
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -D ROOT=<source tree> -P CheckIncludes.cmake")
endif()

# <folder>=<libraries it must never include>
set(LAYERS
  "Platform=KaCommon|KaGame"
  "KaHeaders=KaCommon|KaGame"
  "KaHell=KaGame"
  "KaCommon=KaGame")

set(FAULTS 0)
set(FILES_CHECKED 0)
foreach(LAYER IN LISTS LAYERS)
  string(REPLACE "=" ";" PARTS "${LAYER}")
  list(GET PARTS 0 FOLDER)
  list(GET PARTS 1 FORBIDDEN)
  file(GLOB_RECURSE SOURCES ${ROOT}/${FOLDER}/*.cpp ${ROOT}/${FOLDER}/*.h)
  foreach(SOURCE IN LISTS SOURCES)
    math(EXPR FILES_CHECKED "${FILES_CHECKED} + 1")
    file(STRINGS ${SOURCE} INCLUDES REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(LINE IN LISTS INCLUDES)
      if(LINE MATCHES "[<\"](\\.\\./)*(${FORBIDDEN})/")
        file(RELATIVE_PATH NAME ${ROOT} ${SOURCE})
        message("${NAME}: ${FOLDER} must not include ${CMAKE_MATCH_2}: ${LINE}")
        math(EXPR FAULTS "${FAULTS} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(FAULTS GREATER 0)
  message(FATAL_ERROR "${FAULTS} upward include(s)")
endif()
message("${FILES_CHECKED} files include no higher layer")
