# Drawing services: full-screen and sprite transfers, a panel line of text, rows in and out.
add_executable(gpi_bench gpi_bench.cpp)
target_link_libraries(gpi_bench PRIVATE torvan_platform benchmark::benchmark)
