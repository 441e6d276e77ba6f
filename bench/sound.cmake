# SPDX-License-Identifier: MIT
# The beep's latency: from DosBeep to its first samples at a null sink (run by beep_latency.sh).
add_executable(beep_latency ${CMAKE_CURRENT_LIST_DIR}/beep_latency.cpp)
target_link_libraries(beep_latency PRIVATE torvan_platform)
