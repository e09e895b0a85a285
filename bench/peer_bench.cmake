# The software mixer next to a second player (libopenmpt), and a minute of
# the show's music through the player and the mixer.
if(NOT TARGET PkgConfig::LIBOPENMPT)
  pkg_check_modules(LIBOPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
endif()
add_executable(tuvrik_peer_bench ${CMAKE_CURRENT_LIST_DIR}/peer_bench.cpp)
target_link_libraries(tuvrik_peer_bench PRIVATE tuvrik_sound tuvrik_player PkgConfig::LIBOPENMPT
                                                benchmark::benchmark_main)
target_compile_definitions(tuvrik_peer_bench PRIVATE
  TUVRIK_SHOW_MODULE="${PROJECT_BINARY_DIR}/tuvrik.s3m")
add_dependencies(tuvrik_peer_bench tuvrik_music_module)
