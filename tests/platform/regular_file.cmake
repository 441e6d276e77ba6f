# SPDX-License-Identifier: MIT
# Safe opening of outside files: regular files only, never blocking, never past a cap.
add_executable(regular_file_test regular_file_test.cpp)
target_link_libraries(regular_file_test PRIVATE torvan_platform GTest::gtest_main)
# A reader that blocks on a pipe or reads /dev/zero for ever fails by this timeout.
gtest_discover_tests(regular_file_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)
