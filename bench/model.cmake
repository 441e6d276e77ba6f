# The playfield model without a display: a headless player and the step benchmarks.
add_executable(headless_player ${CMAKE_CURRENT_LIST_DIR}/headless_player.cpp)
target_link_libraries(headless_player PRIVATE torvan_model)
