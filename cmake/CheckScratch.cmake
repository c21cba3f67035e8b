# The tests' scratch folder (cmake -P): MODE=prepare empties it before the
# tests run; MODE=check, after the last of them, fails when anything is left
# in it and names what. In: MODE, DIR.
if(MODE STREQUAL "prepare")
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR})
  return()
endif()
file(GLOB KA_LEFT LIST_DIRECTORIES true RELATIVE ${DIR} ${DIR}/*)
list(LENGTH KA_LEFT KA_COUNT)
if(KA_COUNT GREATER 0)
  list(SUBLIST KA_LEFT 0 10 KA_SHOWN)
  list(JOIN KA_SHOWN ", " KA_SHOWN)
  message(FATAL_ERROR "the tests left ${KA_COUNT} entries in ${DIR}: ${KA_SHOWN}")
endif()
message(STATUS "the tests left nothing in ${DIR}")
