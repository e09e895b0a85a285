# The visual effects and the show's script: one test binary.
add_executable(tuvrik_effects_tests
  effects_gear_test.cpp
  effects_images_test.cpp
  effects_layers_test.cpp
  effects_noise_test.cpp
  effects_palette_test.cpp
  effects_rotozoom_test.cpp
  effects_text_test.cpp
  show_script_test.cpp)
target_link_libraries(tuvrik_effects_tests PRIVATE
  tuvrik_show tuvrik_effects tuvrik_platform GTest::gtest_main)
gtest_discover_tests(tuvrik_effects_tests DISCOVERY_TIMEOUT 60)
