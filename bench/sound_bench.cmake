add_executable(tuvrik_sound_bench ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp)
target_link_libraries(tuvrik_sound_bench PRIVATE tuvrik_sound benchmark::benchmark_main)

# The GF1's render of 16 voices.
target_sources(tuvrik_sound_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gus_bench.cpp)
