# tuvrik-s3m: a minute of a test module on each card, next to libopenmpt.
if(NOT TARGET PkgConfig::LIBOPENMPT)
  pkg_check_modules(LIBOPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
endif()
add_executable(tuvrik_s3m_bench ${CMAKE_CURRENT_LIST_DIR}/s3m_bench.cpp)
target_link_libraries(tuvrik_s3m_bench PRIVATE tuvrik_s3m_lib PkgConfig::LIBOPENMPT
                                               benchmark::benchmark_main)
# A test module kept beside the repository: 16 channels of looping samples.
target_compile_definitions(tuvrik_s3m_bench PRIVATE
  TUVRIK_S3M_BENCH_MODULE="${PROJECT_SOURCE_DIR}/../shared/testdata/s3m/OffsetLoopWraparound.s3m")
