#pragma once
// The S3M modules kept beside the checkout are test input only, outside the
// repository: a clone without them skips the tests that read them, but under
// continuous integration (CI=true) their absence is a failure.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace testing_support {

inline bool underContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace testing_support

// In a test body: skips it (fails it under CI) when `folder` is not there.
#define SKIP_WITHOUT_TEST_MODULES(folder)                             \
  do {                                                                \
    if (!std::filesystem::is_directory(folder)) {                     \
      if (testing_support::underContinuousIntegration()) {            \
        FAIL() << "the test modules are not there: " << (folder);     \
      }                                                               \
      GTEST_SKIP() << "the test modules are not there: " << (folder); \
    }                                                                 \
  } while (false)
