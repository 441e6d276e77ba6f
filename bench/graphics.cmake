# Graphics support: loading a full-screen picture of each depth into a Surface, and the tint effect.
add_executable(graphics_bench ${CMAKE_CURRENT_LIST_DIR}/graphics_bench.cpp)
target_link_libraries(graphics_bench PRIVATE torvan_graphics benchmark::benchmark)

# One picture into a Surface, for the peak memory measured by picture_memory.sh.
add_executable(picture_load ${CMAKE_CURRENT_LIST_DIR}/picture_load.cpp)
target_link_libraries(picture_load PRIVATE torvan_graphics)
