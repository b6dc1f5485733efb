# The game itself: the command line, the desktop platform, the Cairo canvas,
# the synthesizer; the replay kit records a session when asked.
add_library(br_options STATIC ${BR_SRC}/app/options.cpp ${BR_SRC}/app/data_folder.cpp)
target_include_directories(br_options PUBLIC ${BR_SRC})
target_link_libraries(br_options PUBLIC br_store)
target_compile_definitions(br_options PRIVATE BR_VERSION="${PROJECT_VERSION}")

add_executable(beatrecall ${BR_SRC}/app/main.cpp)
target_link_libraries(beatrecall PRIVATE br_options br_flow br_desktop br_cairo br_fluid br_replay)
# Debian keeps games in /usr/games (PREFIX/games).
install(TARGETS beatrecall RUNTIME DESTINATION games)
# A stripped install (cpack's) drops the compilers' notes too, as dh_strip does.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/beatrecall\")
endif()")

if(BUILD_TESTING)
  include(GoogleTest)
  add_executable(test_options tests/options_test.cpp tests/data_folder_test.cpp)
  target_include_directories(test_options PRIVATE tests)
  target_link_libraries(test_options PRIVATE br_options GTest::gtest_main)
  target_compile_definitions(test_options PRIVATE
    BR_GAME_BINARY="$<TARGET_FILE:beatrecall>"
    BR_VERSION="${PROJECT_VERSION}"
    BR_MAN_PAGE="${CMAKE_CURRENT_SOURCE_DIR}/data/beatrecall.6")
  add_dependencies(test_options beatrecall)
  gtest_discover_tests(test_options PROPERTIES LABELS unit)
endif()
