# What recording a video costs this program per frame, beside the encoder.
add_executable(tuvrik_video_bench ${CMAKE_CURRENT_SOURCE_DIR}/video_bench.cpp)
target_link_libraries(tuvrik_video_bench PRIVATE tuvrik_app benchmark::benchmark_main)
