# The Cairo/Pango canvas, its pixel tests and its benchmark.

add_library(br_canvas STATIC
  src/render/cairo_canvas.cpp
  src/render/text_cache.cpp
  src/render/pixel_ops.cpp)
target_link_libraries(br_canvas PUBLIC br_base PRIVATE PkgConfig::PANGOCAIRO)

add_executable(test_canvas tests/canvas_test.cpp)
target_include_directories(test_canvas PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(test_canvas PRIVATE br_canvas PkgConfig::PANGOCAIRO GTest::gtest_main)
include(GoogleTest)
gtest_discover_tests(test_canvas)

if(benchmark_FOUND)
  add_executable(bench_canvas bench/canvas_bench.cpp)
  target_include_directories(bench_canvas PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(bench_canvas PRIVATE br_canvas benchmark::benchmark)
endif()
