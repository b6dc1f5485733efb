# Reliability: fuzz targets and their seeds, the kill -9 saver, the soak of a
# thousand games, long games, and closes at random moments.

if(NOT BUILD_TESTING)
  return()
endif()

set(BR_REL_TESTS ${BR_TESTS}/reliability)
set(BR_FUZZ_DIR ${BR_ROOT}/fuzz)

option(BR_FUZZ "Build the libFuzzer targets (clang, see tools/fuzz.sh)" OFF)

include(GoogleTest)

# Each fuzz target: libFuzzer's own driver under BR_FUZZ, otherwise a small
# driver that runs it over its seed corpus as a test.
foreach(target fuzz_hiscore fuzz_script fuzz_journal)
  string(REPLACE "fuzz_" "" what ${target})
  if(what STREQUAL "hiscore")
    set(lib br_store)
  else()
    set(lib br_replay)
  endif()
  if(BR_FUZZ)
    add_executable(${target} ${BR_FUZZ_DIR}/${what}_fuzz.cpp)
    target_link_libraries(${target} PRIVATE ${lib})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target}_corpus ${BR_FUZZ_DIR}/${what}_fuzz.cpp ${BR_REL_TESTS}/fuzz_corpus_main.cpp)
    target_link_libraries(${target}_corpus PRIVATE ${lib})
    add_test(NAME reliability_${target}_seeds
             COMMAND ${target}_corpus ${BR_FUZZ_DIR}/corpus/${target})
    set_tests_properties(reliability_${target}_seeds PROPERTIES LABELS reliability)
  endif()
endforeach()

# A kill -9 in the middle of saving never leaves a damaged best list.
add_executable(reliability_saver ${BR_REL_TESTS}/saver_main.cpp)
target_include_directories(reliability_saver PRIVATE ${BR_REL_TESTS} ${BR_TESTS})
target_link_libraries(reliability_saver PRIVATE br_store)

add_executable(test_reliability_store ${BR_REL_TESTS}/kill_save_test.cpp)
target_include_directories(test_reliability_store PRIVATE ${BR_REL_TESTS} ${BR_TESTS})
target_link_libraries(test_reliability_store PRIVATE br_store GTest::gtest_main)
target_compile_definitions(test_reliability_store PRIVATE
  BR_SAVER_BINARY="$<TARGET_FILE:reliability_saver>")
add_dependencies(test_reliability_store reliability_saver)
gtest_discover_tests(test_reliability_store TEST_PREFIX reliability_ PROPERTIES LABELS reliability)

# Two games saving in one folder at once never lose a place.
if(TARGET br_flow)
  add_executable(reliability_ranker ${BR_REL_TESTS}/ranker_main.cpp)
  target_link_libraries(reliability_ranker PRIVATE br_flow)
  target_compile_definitions(test_reliability_store PRIVATE
    BR_RANKER_BINARY="$<TARGET_FILE:reliability_ranker>")
  add_dependencies(test_reliability_store reliability_ranker)
endif()

# Whole runs of the program against scripts: a thousand games, closes at
# random moments, long games.
add_executable(test_reliability_soak ${BR_REL_TESTS}/soak_test.cpp)
target_include_directories(test_reliability_soak PRIVATE ${BR_REL_TESTS} ${BR_TESTS})
target_link_libraries(test_reliability_soak PRIVATE br_replay GTest::gtest_main)
gtest_discover_tests(test_reliability_soak TEST_PREFIX reliability_
                     PROPERTIES TIMEOUT 120 LABELS reliability)

add_executable(test_reliability_close ${BR_REL_TESTS}/close_test.cpp)
target_include_directories(test_reliability_close PRIVATE ${BR_REL_TESTS} ${BR_TESTS})
target_link_libraries(test_reliability_close PRIVATE br_replay GTest::gtest_main)
gtest_discover_tests(test_reliability_close TEST_PREFIX reliability_
                     PROPERTIES TIMEOUT 120 LABELS reliability)

# The long games need no script: a player that reads the game's state.
add_executable(test_reliability_long ${BR_REL_TESTS}/long_game_test.cpp)
target_include_directories(test_reliability_long PRIVATE ${BR_REL_TESTS} ${BR_TESTS})
target_link_libraries(test_reliability_long PRIVATE br_flow br_cairo br_replay GTest::gtest_main)
gtest_discover_tests(test_reliability_long TEST_PREFIX reliability_
                     PROPERTIES TIMEOUT 120 LABELS reliability)
