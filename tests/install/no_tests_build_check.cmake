# Configures and builds the game as a player or a packager would (the
# README's recipe, with -Werror), without GoogleTest or Google Benchmark: the
# build must succeed without a warning, make the game, and make no test,
# benchmark or developer tool. The build stays in SCRATCH for the package's
# tests.
#   cmake -DSOURCE_DIR=... -DSCRATCH=... -DBUILD_TYPE=... -P no_tests_build_check.cmake
file(REMOVE_RECURSE ${SCRATCH})
# As an earlier test build in the same folder leaves it: lists of tests.
file(WRITE ${SCRATCH}/CTestTestfile.cmake "subdirs(\"tests\")\n")
file(WRITE ${SCRATCH}/tests/CTestTestfile.cmake "add_test(stale_test /bin/true)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                        -DBUILD_TESTING=OFF -DBR_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configure without the test packages failed:\n${out}")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SCRATCH} -j ${cores}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "build without the test packages failed:\n${out}")
endif()
file(GLOB built LIST_DIRECTORIES false RELATIVE ${SCRATCH} ${SCRATCH}/*)
set(programs)
foreach(f ${built})
  if(NOT IS_DIRECTORY ${SCRATCH}/${f} AND NOT f MATCHES "\\.(a|cmake|txt|tcl)$" AND NOT f STREQUAL "Makefile"
     AND NOT f MATCHES "^build\\.ninja|^\\.ninja")
    list(APPEND programs ${f})
  endif()
endforeach()
# Besides the game, the build's own tools: the icon's and the glyph atlas's
# writers.
if(NOT programs STREQUAL "beatrecall;br_glyph_atlas;br_write_icon")
  message(FATAL_ERROR "built without the tests: ${programs}")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N WORKING_DIRECTORY ${SCRATCH}
                OUTPUT_VARIABLE listed ERROR_VARIABLE listed)
if(NOT listed MATCHES "Total Tests: 0")
  message(FATAL_ERROR "ctest lists tests this build did not make:\n${listed}")
endif()
execute_process(COMMAND ${SCRATCH}/beatrecall --version RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the game built without the tests does not run: ${status}")
endif()
