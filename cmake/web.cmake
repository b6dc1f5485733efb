# The web build (emcmake, from tools/web/build.sh): the replay runner for Node,
# which the `web` tests compare with the native one, and the page.
#
# Exceptions are caught by the game (a pump's ProgramEnd, a journal's stop),
# so both are built with them; the page sleeps inside the game's loops through
# ASYNCIFY.
set(BR_WEB_LINK -sALLOW_MEMORY_GROWTH=1 -fexceptions)

add_executable(beatrecall-replay ${BR_SRC}/app/replay/replay_main.cpp)
target_link_libraries(beatrecall-replay PRIVATE br_replay br_soft_canvas)
# Node 20 has fetch, which the default loader then tries on a file path; a
# synchronous load from the disk avoids it. NODERAWFS: scripts and traces are
# the machine's own files.
target_link_options(beatrecall-replay PRIVATE ${BR_WEB_LINK}
  -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1 -sEXIT_RUNTIME=1)

# The page: the game on the web platform and the soft canvas. Its glyph atlas
# comes from a native build (tools/web/build.sh makes it first).
set(BR_WEB_ASSETS_DIR "" CACHE PATH "The native build's web-assets folder (glyphs.bin)")
if(BR_WEB_ASSETS_DIR STREQUAL "")
  message(FATAL_ERROR "BR_WEB_ASSETS_DIR: the folder of glyphs.bin, from a native build")
endif()
set(BR_PAGE ${BR_SRC}/app/web/page)
add_executable(beatrecall
  ${BR_SRC}/app/web/web_main.cpp
  ${BR_SRC}/app/web/web_platform.cpp)
target_link_libraries(beatrecall PRIVATE br_replay br_soft_canvas)
target_link_options(beatrecall PRIVATE ${BR_WEB_LINK}
  -sENVIRONMENT=web
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_IMPORTS=['br_page_rest','br_page_score_lock']"
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  --js-library ${BR_PAGE}/platform_library.js
  --preload-file ${BR_WEB_ASSETS_DIR}/glyphs.bin@/glyphs.bin)
set_target_properties(beatrecall PROPERTIES LINK_DEPENDS
  "${BR_PAGE}/platform_library.js;${BR_WEB_ASSETS_DIR}/glyphs.bin")
