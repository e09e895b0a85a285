# Tests of the content tools and of the pack, the font and the module they
# make. They read the brazmol.dat that the build writes beside the program.
add_executable(tuvrik_tools_tests
  tools_font_test.cpp tools_pack_test.cpp tools_psf_font_test.cpp tools_run_length_test.cpp)
target_link_libraries(tuvrik_tools_tests PRIVATE tuvrik_content tuvrik_data tuvrik_psf
                                                 GTest::gtest_main)
target_compile_definitions(tuvrik_tools_tests PRIVATE
  TUVRIK_PACK_PATH="${PROJECT_BINARY_DIR}/brazmol.dat")
add_dependencies(tuvrik_tools_tests tuvrik)
gtest_discover_tests(tuvrik_tools_tests DISCOVERY_TIMEOUT 60)

# Each committed generated source, made again by its generator into a
# temporary folder, is byte for byte the committed one. Where the generator's
# input is not installed the test is skipped, and under CI it fails.
get_property(_generatedSources GLOBAL PROPERTY TUVRIK_GENERATED_SOURCES)
foreach(target ${_generatedSources})
  get_property(_file TARGET ${target} PROPERTY TUVRIK_GENERATED_FILE)
  get_property(_generator TARGET ${target} PROPERTY TUVRIK_GENERATOR)
  get_property(_missing TARGET ${target} PROPERTY TUVRIK_MISSING_INPUT)
  add_test(NAME tools_regenerates_${target}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tools/check_generated.sh
                   ${PROJECT_SOURCE_DIR}/${_file} "${_missing}" ${_generator})
  set_tests_properties(tools_regenerates_${target} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
