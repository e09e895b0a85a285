# The player next to a second player (libopenmpt): order and row on every
# tick for the S3M test modules kept beside the repository, for the player
# stepped directly and for tuvrik-s3m's trace.
if(NOT TARGET PkgConfig::LIBOPENMPT)
  pkg_check_modules(LIBOPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
endif()
add_executable(tuvrik_peer_tests ${CMAKE_CURRENT_LIST_DIR}/sound_peer_test.cpp
               ${CMAKE_CURRENT_LIST_DIR}/s3m_peer_test.cpp)
target_link_libraries(tuvrik_peer_tests PRIVATE tuvrik_player tuvrik_sound tuvrik_s3m_lib
                                                PkgConfig::LIBOPENMPT
                                                GTest::gtest_main)
# The modules are test input only and are not part of the repository; the
# tests skip when the folder is not there.
target_compile_definitions(tuvrik_peer_tests PRIVATE
  TUVRIK_PEER_MODULES="${PROJECT_SOURCE_DIR}/../shared/testdata/s3m")
gtest_discover_tests(tuvrik_peer_tests DISCOVERY_TIMEOUT 60)
