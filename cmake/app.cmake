# The game itself: the desktop platform, the Cairo canvas, the synthesizer.
add_executable(beatrecall ${BR_SRC}/app/main.cpp)
target_link_libraries(beatrecall PRIVATE br_flow br_desktop br_cairo br_fluid)
install(TARGETS beatrecall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

