# The long-game generators under tools/gen/ must keep making games that last to
# the close: every answer a Perfect or a Great, no note passed, no game over.
# The replay benchmark's ten-minute games mean nothing otherwise.
#   cmake -DPYTHON=... -DREPLAY=... -DTOOLS=... -DWORK=... -P long_games_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(game long_input_game long_recall_game:hard long_recall_game:easy)
  string(REPLACE ":" ";" parts ${game})
  list(POP_FRONT parts tool)
  set(mode ${parts})  # empty for the input game
  string(REPLACE ":" "_" name ${game})
  execute_process(COMMAND ${PYTHON} ${TOOLS}/${tool}.py 3 ${mode}
                  OUTPUT_FILE ${WORK}/${name}.txt RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tool} ${mode} failed: ${status}")
  endif()
  execute_process(COMMAND ${REPLAY} --trace ${WORK}/${name}.trace ${WORK}/${name}.txt
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "beatrecall-replay on ${name} failed: ${status}")
  endif()
  file(STRINGS ${WORK}/${name}.trace judged REGEX "^judge ")
  file(STRINGS ${WORK}/${name}.trace lost REGEX "^(passed|gameover) |^judge .* (good|bad|miss)$")
  list(LENGTH judged answers)
  if(lost)
    list(GET lost 0 first)
    message(FATAL_ERROR "${name}: lost a note or the game: ${first}")
  endif()
  # Three minutes hold more than 40 notes in every mode.
  if(answers LESS 40)
    message(FATAL_ERROR "${name}: only ${answers} answers")
  endif()
  message(STATUS "${name}: ${answers} answers, none lost")
endforeach()
file(REMOVE_RECURSE ${WORK})
