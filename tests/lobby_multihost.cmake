# SPDX-License-Identifier: GPL-3.0-or-later
# The multi-host lobby tests run one lobby_driver per namespace host; the end-to-end game
# tests run it under Xvfb.
add_executable(lobby_driver ${CMAKE_CURRENT_SOURCE_DIR}/lobby_driver.cpp)
target_include_directories(lobby_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(lobby_driver PRIVATE quellrun_app Qt6::Test)
foreach(test lobby_multihost_test lobby_two_lans_test arena_multihost_test arena_match_multihost_test lobby_game_xvfb_test
             app_game_form_xvfb_test app_game_choices_xvfb_test app_game_sound_xvfb_test
             app_arena_match_xvfb_test)
  if(TARGET ${test})
    add_dependencies(${test} lobby_driver)
    target_compile_definitions(${test} PRIVATE LOBBY_DRIVER="$<TARGET_FILE:lobby_driver>")
  endif()
endforeach()

# A junk sender for the flood of the arena's multi-host test.
add_executable(udp_flood ${CMAKE_CURRENT_SOURCE_DIR}/udp_flood.cpp)
if(TARGET arena_multihost_test)
  add_dependencies(arena_multihost_test udp_flood)
  target_compile_definitions(arena_multihost_test PRIVATE UDP_FLOOD="$<TARGET_FILE:udp_flood>")
endif()

# The sound's end-to-end test reads SDL's sample format names.
if(TARGET app_game_sound_xvfb_test)
  find_package(SDL2 REQUIRED)
  target_include_directories(app_game_sound_xvfb_test PRIVATE ${SDL2_INCLUDE_DIRS})
endif()
