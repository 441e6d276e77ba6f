# The help services: the library reader, and the viewer and F1 on a real offscreen frame.
add_executable(help_library_test help_library_test.cpp)
target_link_libraries(help_library_test PRIVATE torvan_platform GTest::gtest)
target_compile_definitions(help_library_test PRIVATE HELP_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/help")
gtest_discover_tests(help_library_test DISCOVERY_TIMEOUT 30)

add_executable(help_test help_test.cpp)
target_link_libraries(help_test PRIVATE torvan_platform GTest::gtest_main)
target_compile_definitions(help_test PRIVATE HELP_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/help")
gtest_discover_tests(help_test DISCOVERY_TIMEOUT 30 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
