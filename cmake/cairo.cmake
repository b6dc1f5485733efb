# The Cairo/Pango canvas, its pixel tests and its benchmark.
add_library(br_cairo STATIC
  ${BR_SRC}/render/cairo/cairo_canvas.cpp
  ${BR_SRC}/render/cairo/text_painter.cpp)
target_link_libraries(br_cairo PUBLIC br_render br_pixels PRIVATE PkgConfig::PANGOCAIRO)

if(BUILD_TESTING)
  include(GoogleTest)
  add_executable(test_canvas ${BR_TESTS}/canvas_test.cpp)
  target_include_directories(test_canvas PRIVATE ${BR_TESTS})
  target_link_libraries(test_canvas PRIVATE br_cairo br_store PkgConfig::PANGOCAIRO GTest::gtest_main)
  gtest_discover_tests(test_canvas PROPERTIES LABELS unit)
endif()

if(BUILD_TESTING AND benchmark_FOUND)
  add_executable(bench_canvas ${BR_ROOT}/bench/canvas_bench.cpp)
  target_include_directories(bench_canvas PRIVATE ${BR_TESTS})
  target_link_libraries(bench_canvas PRIVATE br_cairo br_store benchmark::benchmark)
endif()
