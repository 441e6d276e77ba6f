# SPDX-License-Identifier: MIT
# The floor: a bare Qt window of the game's size with a menu bar and a 40 ms timer, for run_bench.sh.
add_executable(torvan_floor ${CMAKE_CURRENT_LIST_DIR}/floor/floor.cpp)
target_link_libraries(torvan_floor PRIVATE Qt6::Widgets)
