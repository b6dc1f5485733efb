# The canvas interface and the play screen, drawn from the rules' state.
add_library(br_render STATIC ${BR_SRC}/render/play_screen.cpp)
target_link_libraries(br_render PUBLIC br_game)
