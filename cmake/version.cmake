cmake_minimum_required(VERSION 3.25)

# The program's version, from the repository's latest tag vMAJOR.MINOR.PATCH:
#   at the tag            1.2.0
#   5 commits after it    1.2.0-5-g1a2b3c4
#   with no tag           0.0.0-<commits>-g<hash>
#   outside a repository  0.0.0, or $TARNWICK_VERSION when set
# The version resource's numbers are MAJOR,MINOR,PATCH,<commits since the tag>.
#
#   cmake -DSOURCE_DIR=<repo> -P version.cmake                    prints the version
#   cmake -DSOURCE_DIR=<repo> -DOUTPUT=<header> -P version.cmake  writes the resource's header,
#                                                                 only when it changes

function(git out)
  execute_process(COMMAND git -C "${SOURCE_DIR}" ${ARGN} OUTPUT_VARIABLE text
                  RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0)
    set(${out} "${text}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(numbers 0 0 0 0)
set(version "0.0.0")
if(DEFINED ENV{TARNWICK_VERSION})
  set(version "$ENV{TARNWICK_VERSION}")
  if(version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(-([0-9]+)-g)?")
    set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} 0${CMAKE_MATCH_5})
  endif()
else()
  git(described describe --tags --long --abbrev=7 --match "v[0-9]*" HEAD)
  if(described MATCHES "^v([0-9]+)\\.([0-9]+)\\.([0-9]+)-([0-9]+)-g([0-9a-f]+)$")
    set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
    set(version "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
    if(NOT CMAKE_MATCH_4 EQUAL 0)
      string(APPEND version "-${CMAKE_MATCH_4}-g${CMAKE_MATCH_5}")
    endif()
  else()
    git(count rev-list --count HEAD)
    git(hash rev-parse --short=7 HEAD)
    if(count AND hash)
      set(numbers 0 0 0 ${count})
      set(version "0.0.0-${count}-g${hash}")
    endif()
  endif()
endif()

# Each number of the resource holds 16 bits.
set(bounded "")
foreach(n IN LISTS numbers)
  math(EXPR n "${n}")
  if(n GREATER 65535)
    set(n 65535)
  endif()
  list(APPEND bounded ${n})
endforeach()
list(JOIN bounded "," commas)
list(JOIN bounded "." dots)

if(NOT DEFINED OUTPUT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${version}")
  return()
endif()
set(header "// Written by cmake/version.cmake.
#define TARNWICK_VERSION_NUMBERS ${commas}
#define TARNWICK_VERSION_DOTTED \"${dots}\"
#define TARNWICK_VERSION_TEXT \"${version}\"
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL header)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${header}")
