# The playfield model without a display: a headless player, the step benchmarks and the long soak.
add_executable(headless_player ${CMAKE_CURRENT_LIST_DIR}/headless_player.cpp)
target_link_libraries(headless_player PRIVATE torvan_model)
add_executable(model_bench ${CMAKE_CURRENT_LIST_DIR}/model_bench.cpp)
target_link_libraries(model_bench PRIVATE torvan_model benchmark::benchmark)
add_executable(model_soak ${CMAKE_CURRENT_LIST_DIR}/model_soak.cpp)
target_link_libraries(model_soak PRIVATE torvan_model)
target_include_directories(model_soak PRIVATE ${PROJECT_SOURCE_DIR})
