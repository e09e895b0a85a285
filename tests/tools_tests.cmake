# Tests of the content tools and of the pack, the font and the module they
# make. They read the brazmol.dat that the build writes beside the program.
if(TARGET tuvrik_content)
  add_executable(tuvrik_tools_tests
    tools_font_test.cpp
    tools_pack_test.cpp
    tools_psf_font_test.cpp
    tools_run_length_test.cpp)
  target_link_libraries(tuvrik_tools_tests PRIVATE tuvrik_content tuvrik_data tuvrik_psf
                                            GTest::gtest_main)
  target_compile_definitions(tuvrik_tools_tests PRIVATE
    TUVRIK_PACK_PATH="${PROJECT_BINARY_DIR}/brazmol.dat")
  gtest_discover_tests(tuvrik_tools_tests DISCOVERY_TIMEOUT 60)
endif()
