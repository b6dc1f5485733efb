# The best list file: its field encoding, its text and the file itself.
add_library(br_store STATIC
  ${BR_SRC}/store/hiscore_codec.cpp
  ${BR_SRC}/store/hiscore_text.cpp
  ${BR_SRC}/store/hiscore_file.cpp
  ${BR_SRC}/store/file_replace.cpp
  ${BR_SRC}/store/locked_target.cpp)
target_link_libraries(br_store PUBLIC br_game)

if(BUILD_TESTING)
  include(GoogleTest)
  add_executable(test_store ${BR_TESTS}/store_test.cpp ${BR_TESTS}/store_file_states_test.cpp
  ${BR_TESTS}/folder_lock_test.cpp ${BR_TESTS}/store_lock_test.cpp)
  target_include_directories(test_store PRIVATE ${BR_TESTS})
  target_link_libraries(test_store PRIVATE br_store GTest::gtest_main)
  gtest_discover_tests(test_store PROPERTIES LABELS unit)
endif()

if(BUILD_TESTING AND benchmark_FOUND)
  add_executable(bench_store ${BR_ROOT}/bench/store_bench.cpp)
  target_link_libraries(bench_store PRIVATE br_store benchmark::benchmark)
endif()
