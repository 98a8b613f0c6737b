# The multi-host lobby test runs one lobby_driver per namespace host.
add_executable(lobby_driver ${CMAKE_CURRENT_SOURCE_DIR}/lobby_driver.cpp)
target_include_directories(lobby_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(lobby_driver PRIVATE quellrun_app Qt6::Test)
if(TARGET lobby_multihost_test)
  add_dependencies(lobby_multihost_test lobby_driver)
  target_compile_definitions(lobby_multihost_test PRIVATE LOBBY_DRIVER="$<TARGET_FILE:lobby_driver>")
endif()
