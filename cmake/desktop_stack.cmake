# The desktop-stack tests: the real game on the display and sound stacks
# players have, each started as an ordinary user's own (Xvfb, weston on its
# X11 back end; the sound servers in a file of their own). Their programs are
# on setup.sh's test list; a missing one fails the test, never skips it.
if(NOT BUILD_TESTING)
  return()
endif()
find_package(Python3 COMPONENTS Interpreter REQUIRED)

add_test(NAME desktop_stack_window
         COMMAND ${Python3_EXECUTABLE} ${BR_TESTS}/desktop_stack/window_test.py)
set_tests_properties(desktop_stack_window PROPERTIES
  LABELS desktop-stack
  TIMEOUT 180
  ENVIRONMENT "BR_BUILD=${CMAKE_BINARY_DIR};BR_WINDOW_PROBE=$<TARGET_FILE:br_window_probe>")

# The sound stacks: PipeWire, PulseAudio, and ALSA into PulseAudio's plugin,
# each on both displays, and the server killed mid-game.
add_test(NAME desktop_stack_sound
         COMMAND ${Python3_EXECUTABLE} ${BR_TESTS}/desktop_stack/stack_test.py
                 --game $<TARGET_FILE:beatrecall> --probe $<TARGET_FILE:br_window_probe>)
# Real time, and a count-in recorded whole: alone, as the end-to-end tests run.
set_tests_properties(desktop_stack_sound PROPERTIES LABELS desktop-stack TIMEOUT 600 RUN_SERIAL TRUE)
