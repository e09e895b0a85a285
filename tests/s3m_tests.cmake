# tuvrik-s3m: its command line, songs' ends, render, trace and info, and the
# S3M test modules kept beside the repository through every card.
add_executable(tuvrik_s3m_tests ${CMAKE_CURRENT_LIST_DIR}/s3m_tool_test.cpp)
target_link_libraries(tuvrik_s3m_tests PRIVATE tuvrik_s3m_lib GTest::gtest_main)
target_compile_definitions(tuvrik_s3m_tests PRIVATE
  TUVRIK_S3M_MODULES="${PROJECT_SOURCE_DIR}/../shared/testdata/s3m"
  TUVRIK_S3M_PROGRAM="$<TARGET_FILE:tuvrik-s3m>"
  TUVRIK_S3M_MAN_PAGE="${PROJECT_SOURCE_DIR}/host/s3m/tuvrik-s3m.1")
add_dependencies(tuvrik_s3m_tests tuvrik-s3m)
gtest_discover_tests(tuvrik_s3m_tests DISCOVERY_TIMEOUT 60)

# The short spellings of help and version, as a user types them.
add_test(NAME s3m_program_short_help COMMAND tuvrik-s3m -h)
set_tests_properties(s3m_program_short_help PROPERTIES PASS_REGULAR_EXPRESSION
  "^Usage: tuvrik-s3m .*Options take their value")
add_test(NAME s3m_program_short_version COMMAND tuvrik-s3m -v)
set_tests_properties(s3m_program_short_version PROPERTIES PASS_REGULAR_EXPRESSION
  "^tuvrik-s3m [0-9]+\\.[0-9]+\\.[0-9]+\n$")
