# The music tool: the module's shape and samples, where its sections land
# on the show's ticks, its levels through the mixer's arithmetic, and a
# second player (libopenmpt) taking it in.
pkg_check_modules(LIBOPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
add_executable(tuvrik_music_tests ${CMAKE_CURRENT_LIST_DIR}/music_module_test.cpp)
target_link_libraries(tuvrik_music_tests PRIVATE tuvrik_music_render PkgConfig::LIBOPENMPT
                      GTest::gtest_main)
gtest_discover_tests(tuvrik_music_tests DISCOVERY_TIMEOUT 60)

# The whole program on the machine, with the module as the build appended
# it: where each part change hears its music on both cards.
add_executable(tuvrik_music_timing_tests ${CMAKE_CURRENT_LIST_DIR}/music_timing_test.cpp)
target_link_libraries(tuvrik_music_timing_tests PRIVATE tuvrik_music tuvrik_show tuvrik_test_support
                                                        GTest::gtest_main)
add_dependencies(tuvrik_music_timing_tests tuvrik)
gtest_discover_tests(tuvrik_music_timing_tests DISCOVERY_TIMEOUT 60)
