cmake_minimum_required(VERSION 3.25)

# The program's version. Its one place is the project's VERSION in CMakeLists.txt; the
# commit that set it is the release's:
#   at the commit that set 1.2.0, or one tagged v1.2.0      1.2.0
#   5 commits after it                                      1.2.0-5-g1a2b3c4
#   in a shallow clone that does not reach back to it       1.2.0-g1a2b3c4
#   outside a repository (an unpacked source archive)       1.2.0
# Tags are not needed: a clone without them names the same version. The version resource's
# numbers are MAJOR,MINOR,PATCH,<commits since the release's> (0 when not known).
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

# The VERSION of project(Tarnwick ...) in the text of a CMakeLists.txt; empty when none.
set(version_pattern "project\\(Tarnwick[ \t\r\n]+VERSION[ \t\r\n]+([0-9]+)\\.([0-9]+)\\.([0-9]+)")
function(version_in text out)
  if(text MATCHES "${version_pattern}")
    set(${out} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(READ "${SOURCE_DIR}/CMakeLists.txt" lists)
version_in("${lists}" release)
if(NOT release)
  message(FATAL_ERROR "no project(Tarnwick VERSION MAJOR.MINOR.PATCH) in ${SOURCE_DIR}/CMakeLists.txt")
endif()
string(REPLACE "." ";" numbers "${release}")
set(version "${release}")

git(head rev-parse --verify -q HEAD)
if(head)
  git(hash rev-parse --short=7 HEAD)
  # The committed version at HEAD, and the commit that set it: the newest commit whose
  # CMakeLists.txt names another version than its parent's (or that has no parent).
  git(committed show HEAD:CMakeLists.txt)
  version_in("${committed}" at_head)
  git(changes log --format=%H -G "project\\(Tarnwick" HEAD -- CMakeLists.txt)
  string(REPLACE "\n" ";" changes "${changes}")
  git(shallow rev-parse --is-shallow-repository)
  set(release_commit "")
  set(cut_off FALSE)
  foreach(commit IN LISTS changes)
    git(parent rev-parse --verify -q "${commit}^")
    if(NOT parent)
      # A root commit, or where a shallow clone's history is cut: set here only in the former.
      if(shallow STREQUAL "true")
        set(cut_off TRUE)
      else()
        set(release_commit "${commit}")
      endif()
      break()
    endif()
    git(before show "${commit}^:CMakeLists.txt")
    version_in("${before}" parent_version)
    if(NOT parent_version STREQUAL at_head)
      set(release_commit "${commit}")
      break()
    endif()
  endforeach()
  if(NOT release_commit AND shallow STREQUAL "true")
    set(cut_off TRUE)
  endif()
  git(tagged tag --points-at HEAD --list "v${release}")
  if(release_commit STREQUAL head OR tagged STREQUAL "v${release}")
    # The release itself.
  elseif(release_commit)
    git(count rev-list --count "${release_commit}..HEAD")
    set(version "${release}-${count}-g${hash}")
    list(APPEND numbers ${count})
  else()
    set(version "${release}-g${hash}")
  endif()
endif()
list(LENGTH numbers n)
if(n LESS 4)
  list(APPEND numbers 0)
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
