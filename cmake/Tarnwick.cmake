# tarnwick_gtest_policy(<tests...>)
# For tests that run GoogleTest programs: a skipped or disabled test makes CTest report the
# test as not run instead of passed (scripts/test fails on that).
function(tarnwick_gtest_policy)
  set_tests_properties(${ARGN} PROPERTIES SKIP_REGULAR_EXPRESSION
                       "\\[  SKIPPED \\];YOU HAVE [0-9]+ DISABLED TESTS?")
endfunction()

# Every test executable labelled "threads": what the native-tsan preset builds (its build
# preset names this target) and runs (its test preset selects the label).
add_custom_target(tarnwick_threads_tests)

# tarnwick_threads_test(<test> [TARGET <executable>])
# Labels a CTest test "threads": its program starts threads, so the native-tsan preset runs
# it under ThreadSanitizer. TARGET names the executable to build for it when that is not
# the test's own name.
function(tarnwick_threads_test test)
  cmake_parse_arguments(ARG "" "TARGET" "" ${ARGN})
  if(NOT ARG_TARGET)
    set(ARG_TARGET ${test})
  endif()
  set_property(TEST ${test} APPEND PROPERTY LABELS threads)
  add_dependencies(tarnwick_threads_tests ${ARG_TARGET})
endfunction()

# tarnwick_test(<name> [THREADS] SOURCES <files...> LIBS <targets...>)
# One test executable, registered with CTest as one test. On Windows builds CTest runs it
# through the cross-compiling emulator (scripts/wine-run). THREADS: it starts threads, so it
# also runs under ThreadSanitizer (tarnwick_threads_test).
function(tarnwick_test name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarnwick_options GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
                       "TARNWICK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  tarnwick_gtest_policy(${name})
  if(ARG_THREADS)
    tarnwick_threads_test(${name})
  endif()
endfunction()

# tarnwick_include_root(<target>)
# Gives the library defined in the current folder an include root of its own in the build
# tree, holding only this folder's headers as "<folder>/name.h". All libraries share src/ as
# their parent, so putting src/ on the include path would let every target include every
# layer; with one root per library a target sees the headers of exactly what it links.
function(tarnwick_include_root target)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB stale RELATIVE ${root}/${folder} ${root}/${folder}/*.h)
  if(headers)
    list(REMOVE_ITEM stale ${headers})
  endif()
  foreach(header IN LISTS stale)
    file(REMOVE ${root}/${folder}/${header})
  endforeach()
  # Forwarding headers rather than a symbolic link to the folder: they work on every host.
  foreach(header IN LISTS headers)
    file(CONFIGURE OUTPUT ${root}/${folder}/${header}
         CONTENT "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${header}\"\n")
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
