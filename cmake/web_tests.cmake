# The `web` tests: the replay runner built for Node against the native one,
# and the page in headless Chromium. They need a web build made beforehand by
# tools/web/build.sh (tools/setup.sh test makes it): -DBR_WEB_BUILD=its folder.
set(BR_WEB_BUILD "" CACHE PATH "A web build (tools/web/build.sh) for the web tests")
if(NOT BUILD_TESTING OR BR_WEB_BUILD STREQUAL "")
  return()
endif()
find_program(BR_NODE NAMES node nodejs REQUIRED)
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# Every committed script and generated long game, through both runners.
file(GLOB BR_SCREEN_SCRIPTS ${BR_TESTS}/screens/*.script)
add_test(NAME web_traces_match_native
  COMMAND ${Python3_EXECUTABLE} ${BR_TESTS}/web/compare_traces.py
          --native $<TARGET_FILE:beatrecall-replay> --node ${BR_WEB_BUILD}/beatrecall-replay.js
          --node-binary ${BR_NODE} --work ${CMAKE_CURRENT_BINARY_DIR}/web-traces
          --generator ${BR_ROOT}/tools/gen/long_input_game.py:3
          --generator ${BR_ROOT}/tools/gen/long_recall_game.py:3:hard
          --generator ${BR_ROOT}/tools/gen/long_recall_game.py:3:easy
          ${BR_TESTS}/golden/title_close50.script ${BR_SCREEN_SCRIPTS})
set_tests_properties(web_traces_match_native PROPERTIES LABELS web)

# The page in Debian's headless Chromium, served from 127.0.0.1: title pixels,
# keys, the count-in's MIDI, a saved list across a reload, the journal.
find_program(BR_CHROMIUM NAMES chromium REQUIRED)
add_test(NAME web_page_in_chromium
  COMMAND ${CMAKE_COMMAND} -E env BR_CHROMIUM=${BR_CHROMIUM}
          ${BR_NODE} ${BR_TESTS}/web/page_test.cjs ${BR_WEB_BUILD}/site
          $<TARGET_FILE:beatrecall-replay> ${BR_TESTS}/screens ${CMAKE_CURRENT_BINARY_DIR}/web-page
          ${BR_WEB_BUILD}/beatrecall-replay.js)
set_tests_properties(web_page_in_chromium PROPERTIES LABELS web TIMEOUT 300 RUN_SERIAL ON)
