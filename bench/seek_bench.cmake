# Seeking through the show: the run to a part's start, and the restore of a
# kept one, on the show's own files.
add_executable(tuvrik_seek_bench seek_bench.cpp)
target_include_directories(tuvrik_seek_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(tuvrik_seek_bench PRIVATE tuvrik_host_common tuvrik_test_support
                                                benchmark::benchmark_main)
add_dependencies(tuvrik_seek_bench tuvrik)
