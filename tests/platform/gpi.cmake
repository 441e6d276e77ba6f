# Drawing services: memory presentation spaces and bitmaps need no window services.
add_executable(gpi_tests gpi_bitmap_test.cpp gpi_blit_test.cpp gpi_draw_test.cpp gpi_text_test.cpp)
target_link_libraries(gpi_tests PRIVATE torvan_platform GTest::gtest_main)
gtest_discover_tests(gpi_tests TEST_PREFIX "gpi." DISCOVERY_TIMEOUT 30 DISCOVERY_MODE PRE_TEST
                     PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)

# Presentation spaces on a real client window.
add_executable(gpi_window_tests gpi_window_test.cpp)
target_link_libraries(gpi_window_tests PRIVATE torvan_platform GTest::gtest_main)
gtest_discover_tests(gpi_window_tests TEST_PREFIX "gpi." DISCOVERY_TIMEOUT 30 DISCOVERY_MODE PRE_TEST
                     PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)

# Surfaces released by a static destructor after the window services and Qt are gone.
add_executable(gpi_teardown_test gpi_teardown_test.cpp)
target_link_libraries(gpi_teardown_test PRIVATE torvan_platform)
add_test(NAME gpi.teardown COMMAND gpi_teardown_test)
set_tests_properties(gpi.teardown PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)
