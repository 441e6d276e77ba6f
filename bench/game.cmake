# The game window's drawing in play and whole timer ticks, in an offscreen window.
add_executable(game_bench ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp)
target_link_libraries(game_bench PRIVATE torvan_game torvan_resources benchmark::benchmark)
target_compile_definitions(game_bench PRIVATE TORVAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                              TORVAN_DATA_DIR="${TORVAN_DATA_DIR}")
