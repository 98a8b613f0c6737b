# The end-to-end game tests run the program's windows (lobby_driver) under Xvfb.
foreach(test app_game_form_xvfb_test lobby_game_xvfb_test)
  if(TARGET ${test})
    add_dependencies(${test} lobby_driver)
    target_compile_definitions(${test} PRIVATE LOBBY_DRIVER="$<TARGET_FILE:lobby_driver>")
  endif()
endforeach()
