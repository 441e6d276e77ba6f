# SPDX-License-Identifier: MIT
# Ctrl+Q in the frame, sent the way Qt delivers keys (the shortcut map sees them first).
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(quit_shortcut_test quit_shortcut_test.cpp)
target_link_libraries(quit_shortcut_test PRIVATE torvan_test_support Qt6::Test GTest::gtest_main)
gtest_discover_tests(quit_shortcut_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" DISCOVERY_TIMEOUT 60)
