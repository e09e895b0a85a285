# The visual effects and the frame routines on synthetic data of the pack's shape.
add_executable(tuvrik_effects_bench ${CMAKE_CURRENT_SOURCE_DIR}/effects_bench.cpp)
target_link_libraries(tuvrik_effects_bench PRIVATE
  tuvrik_show tuvrik_effects tuvrik_platform benchmark::benchmark_main)
