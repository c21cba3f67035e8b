# cmake -D ROOT=<source tree> -P CheckIncludes.cmake
# Fails when a lower layer includes a higher one: the platform stand-ins know
# nothing of the rules libraries, the shared headers nothing of either library,
# and the rules library nothing of the game library. Inside the game library
# the later folders are reached only through their Services.h headers.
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

# Inside the game library the folders of the players, items, monsters,
# objects, missiles, skills, AI and quests reach each other, and GAME and UNIT
# reach them, only through each folder's public <Module>Services.h.
set(LATER_FOLDERS PLAYER ITEMS INVENTORY MONSTER OBJECTS MISSILES SKILLS Ai QUESTS)
list(JOIN LATER_FOLDERS "|" LATER_PATTERN)
file(GLOB_RECURSE GAME_SOURCES ${ROOT}/KaGame/*.cpp ${ROOT}/KaGame/*.h)
foreach(SOURCE IN LISTS GAME_SOURCES)
  file(RELATIVE_PATH NAME ${ROOT} ${SOURCE})
  set(HOME_FOLDER "")
  if(NAME MATCHES "^KaGame/([^/]+)/")
    set(HOME_FOLDER "${CMAKE_MATCH_1}")
  endif()
  file(STRINGS ${SOURCE} INCLUDES REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(LINE IN LISTS INCLUDES)
    if(LINE MATCHES "[<\"]KaGame/(${LATER_PATTERN})/([^\">]+)[\">]")
      set(TARGET_FOLDER "${CMAKE_MATCH_1}")
      set(TARGET_FILE "${CMAKE_MATCH_2}")
      if(NOT TARGET_FOLDER STREQUAL HOME_FOLDER AND NOT TARGET_FILE MATCHES "^[A-Za-z]+Services\\.h$")
        message("${NAME}: ${TARGET_FOLDER} is reached only through its Services.h: ${LINE}")
        math(EXPR FAULTS "${FAULTS} + 1")
      endif()
    endif()
  endforeach()
endforeach()

if(FAULTS GREATER 0)
  message(FATAL_ERROR "${FAULTS} include(s) across a layer or a folder's public header")
endif()
message("${FILES_CHECKED} files include no higher layer; the game folders meet through their Services.h")
