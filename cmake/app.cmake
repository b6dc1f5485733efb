# The game itself: the desktop platform, the Cairo canvas, the synthesizer.
add_executable(beatrecall src/app/main.cpp)
target_link_libraries(beatrecall PRIVATE br_flow br_desktop br_canvas br_synth)
install(TARGETS beatrecall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

