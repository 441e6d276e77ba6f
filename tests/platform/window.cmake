# The window services on a real offscreen Qt window.
add_executable(window_services_test window_services_test.cpp)
target_link_libraries(window_services_test PRIVATE torvan_test_support GTest::gtest_main)
gtest_discover_tests(window_services_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" DISCOVERY_TIMEOUT 60)
