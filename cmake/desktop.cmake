# The desktop platform: the SDL2 window, its keys and its icon; the window
# tests under Xvfb; the frame pacing measurement; the icons for the menus.
pkg_check_modules(BR_X11 REQUIRED IMPORTED_TARGET x11)
# The frame's wait blocks on the Wayland connection as on the X one.
pkg_check_modules(BR_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)

add_library(br_desktop STATIC
  ${BR_SRC}/app/desktop/desktop_platform.cpp
  ${BR_SRC}/app/desktop/display_wait.cpp
  ${BR_SRC}/app/desktop/time_slice.cpp
  ${BR_SRC}/app/desktop/window_icon.cpp
  ${BR_SRC}/app/desktop/window_presenter.cpp
  ${BR_SRC}/app/desktop/x11_window_hints.cpp)
target_link_libraries(br_desktop PUBLIC br_game br_render br_sound br_store
                      PRIVATE PkgConfig::SDL2 PkgConfig::BR_X11 PkgConfig::BR_WAYLAND)

# The icon as PNGs for the desktop's menus and software centres, drawn from
# the same table: the 32 x 32 art and its whole-pixel enlargements.
add_executable(br_write_icon ${BR_ROOT}/tools/write_icon_png.cpp)
target_link_libraries(br_write_icon PRIVATE br_desktop PkgConfig::PANGOCAIRO)
set(BR_ICON_SIZES 32 64 128 256)
set(BR_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(BR_ICON_PNGS)
foreach(size ${BR_ICON_SIZES})
  set(png ${BR_ICON_DIR}/${size}/beatrecall.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_ICON_DIR}/${size}
    COMMAND br_write_icon ${png} ${size}
    DEPENDS br_write_icon
    COMMENT "Drawing the ${size} x ${size} icon")
  list(APPEND BR_ICON_PNGS ${png})
endforeach()
add_custom_target(br_icon ALL DEPENDS ${BR_ICON_PNGS})

if(NOT BUILD_TESTING)
  return()
endif()

# Frame period and CPU use on a real window: run it under an X server,
# e.g. xvfb-run -a ./br_frame_pacing
add_executable(br_frame_pacing ${BR_ROOT}/tools/frame_pacing.cpp)
target_link_libraries(br_frame_pacing PRIVATE br_desktop br_flow)

# tools/measure.py: the floor the game is measured against (a bare window,
# optionally with the game's synthesizer), and the watcher that runs a
# program and times its window's frames from outside.
add_executable(br_floor ${BR_ROOT}/tools/floor.cpp)
target_link_libraries(br_floor PRIVATE br_fluid br_render PkgConfig::SDL2)
pkg_check_modules(BR_XWATCH QUIET IMPORTED_TARGET xdamage xtst)
if(BR_XWATCH_FOUND)
  add_executable(br_frame_watch ${BR_ROOT}/tools/frame_watch.cpp)
  target_link_libraries(br_frame_watch PRIVATE PkgConfig::BR_XWATCH PkgConfig::BR_X11)
endif()

# The window tests start an Xvfb of their own and look at the window from
# outside with xwininfo, xprop, xdotool and this small X client.
add_executable(br_window_probe ${BR_TESTS}/window/window_probe.cpp)
target_link_libraries(br_window_probe PRIVATE PkgConfig::BR_X11)

include(GoogleTest)
add_executable(test_desktop ${BR_TESTS}/window/desktop_test.cpp ${BR_TESTS}/window/time_slice_test.cpp
  ${BR_TESTS}/window/xvfb_server.cpp)
target_include_directories(test_desktop PRIVATE ${BR_TESTS})
target_link_libraries(test_desktop PRIVATE br_desktop PkgConfig::PANGOCAIRO GTest::gtest_main)
target_compile_definitions(test_desktop PRIVATE
  BR_WINDOW_PROBE="$<TARGET_FILE:br_window_probe>"
  BR_ICON_DIR="${BR_ICON_DIR}")
add_dependencies(test_desktop br_window_probe br_icon)
gtest_discover_tests(test_desktop DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60 LABELS window)

if(benchmark_FOUND)
  add_executable(bench_present ${BR_ROOT}/bench/present_bench.cpp ${BR_TESTS}/window/xvfb_server.cpp)
  target_include_directories(bench_present PRIVATE ${BR_TESTS})
  target_link_libraries(bench_present PRIVATE br_desktop benchmark::benchmark)
endif()
