# What the pack's fuzz target found, replayed in every build by the show's
# tests: each input is patches to the built pack, run through the loader and
# every frame routine.
target_sources(tuvrik_show_tests PRIVATE pack_fuzz_replay_test.cpp)
target_compile_definitions(tuvrik_show_tests PRIVATE
  TUVRIK_PACK_FUZZ_CASES="${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cases/pack")

# The fuzz target itself, with clang's libFuzzer. It reaches the show's code
# through its libraries: scripts/fuzz.sh builds them with libFuzzer's
# coverage (-fsanitize=fuzzer-no-link) in a build of their own.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_executable(tuvrik_pack_fuzz pack_fuzz.cpp)
  target_link_libraries(tuvrik_pack_fuzz PRIVATE tuvrik_show tuvrik_test_support)
  target_compile_options(tuvrik_pack_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(tuvrik_pack_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
