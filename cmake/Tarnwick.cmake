# tarnwick_test(<name> SOURCES <files...> LIBS <targets...>)
# One test executable, registered with CTest as one test. On Windows builds CTest runs it
# through the cross-compiling emulator (scripts/wine-run).
function(tarnwick_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarnwick_options GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
                       "TARNWICK_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARNWICK_SHARED_DIR=${PROJECT_SOURCE_DIR}/../shared")
endfunction()
