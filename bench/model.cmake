# The playfield model without a display: a headless player and the step benchmarks.
add_executable(headless_player ${CMAKE_CURRENT_LIST_DIR}/headless_player.cpp)
target_link_libraries(headless_player PRIVATE torvan_model)
add_executable(model_bench ${CMAKE_CURRENT_LIST_DIR}/model_bench.cpp)
target_link_libraries(model_bench PRIVATE torvan_model benchmark::benchmark)
