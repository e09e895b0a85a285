# The sound output on the machine: the commands, both outputs, the mixer.
add_executable(tuvrik_sound_tests
  sound_commands_test.cpp sound_gus_test.cpp sound_mixer_test.cpp sound_output_test.cpp)
target_link_libraries(tuvrik_sound_tests PRIVATE tuvrik_sound GTest::gtest_main)
gtest_discover_tests(tuvrik_sound_tests DISCOVERY_TIMEOUT 60)

# Inputs the fuzz target found, replayed in every build.
target_sources(tuvrik_sound_tests PRIVATE sound_fuzz_replay_test.cpp)
target_compile_definitions(tuvrik_sound_tests PRIVATE
  TUVRIK_SOUND_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/sound_fuzz_cases")
# And what the module target found, played on the cards again.
target_sources(tuvrik_sound_tests PRIVATE module_fuzz_replay_test.cpp)
target_compile_definitions(tuvrik_sound_tests PRIVATE
  TUVRIK_MODULE_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cases/module")

# The fuzz target itself, with clang's libFuzzer: the player and the mixer
# built into it with coverage.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  file(GLOB _fuzzPlayerSources ${PROJECT_SOURCE_DIR}/player/*.cpp)
  add_executable(tuvrik_sound_fuzz sound_fuzz.cpp ${_fuzzPlayerSources}
                 ${PROJECT_SOURCE_DIR}/sound/mixer.cpp ${PROJECT_SOURCE_DIR}/sound/mix_run.cpp)
  target_include_directories(tuvrik_sound_fuzz PRIVATE ${PROJECT_SOURCE_DIR}
                             ${PROJECT_BINARY_DIR}/sound/generated)
  target_compile_options(tuvrik_sound_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(tuvrik_sound_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  add_dependencies(tuvrik_sound_fuzz tuvrik_sound)
  # Modules through the driver's commands on the emulated cards: the sound
  # output, the machine and the player as their libraries, which
  # scripts/fuzz.sh builds with libFuzzer's coverage.
  add_executable(tuvrik_module_fuzz module_fuzz.cpp)
  target_link_libraries(tuvrik_module_fuzz PRIVATE tuvrik_sound)
  target_compile_options(tuvrik_module_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(tuvrik_module_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
