# The real game on the display and sound stacks of Linux desktops: Xvfb and
# weston, PipeWire and PulseAudio as a user's daemons with a null sink.
if(BUILD_TESTING)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME desktop_stack
           COMMAND ${Python3_EXECUTABLE} ${BR_TESTS}/desktop_stack/stack_test.py
                   --game $<TARGET_FILE:beatrecall> --probe $<TARGET_FILE:br_window_probe>)
  # Real time, and a count-in recorded whole: alone, as the end-to-end tests run.
  set_tests_properties(desktop_stack PROPERTIES LABELS desktop-stack TIMEOUT 600 RUN_SERIAL TRUE)
endif()
