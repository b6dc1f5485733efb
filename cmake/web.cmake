# The web build (emcmake, from tools/web/build.sh): the replay runner for Node,
# which the `web` tests compare with the native one, and the page.
#
# Exceptions are caught by the game (a pump's ProgramEnd, a journal's stop),
# so both are built with them; the page sleeps inside the game's loops through
# ASYNCIFY.
set(BR_WEB_LINK -sALLOW_MEMORY_GROWTH=1 -fexceptions)

add_executable(beatrecall-replay ${BR_SRC}/app/replay/replay_main.cpp)
target_link_libraries(beatrecall-replay PRIVATE br_replay)
# Node 20 has fetch, which the default loader then tries on a file path; a
# synchronous load from the disk avoids it. NODERAWFS: scripts and traces are
# the machine's own files.
target_link_options(beatrecall-replay PRIVATE ${BR_WEB_LINK}
  -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1 -sEXIT_RUNTIME=1)
