# The game window's end-to-end test runs the program's windows (lobby_driver) under Xvfb.
if(TARGET app_game_form_xvfb_test)
  add_dependencies(app_game_form_xvfb_test lobby_driver)
  target_compile_definitions(app_game_form_xvfb_test PRIVATE LOBBY_DRIVER="$<TARGET_FILE:lobby_driver>")
endif()
