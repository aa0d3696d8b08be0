// The sanitizer build keeps the assertions on whatever its build type: a
// result read the wrong way ends there, with its reason, rather than as an
// undefined read that a later report may or may not catch.

#include "vantrel_common/result.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using vantrel_common::Err;
using vantrel_common::Result;

#if defined(__SANITIZE_ADDRESS__)
void read_the_value_of_an_error() {
  Result<int, std::string> failed = Err{std::string("no file")};
  (void)failed.value();
}

void read_the_error_of_a_success() {
  Result<void, std::string> fine;
  (void)fine.error();
}

TEST(AssertionsDeath, HoldInTheSanitizerBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(read_the_value_of_an_error(), "value\\(\\) of an error result");
  EXPECT_DEATH(read_the_error_of_a_success(), "error\\(\\) of an ok result");
}
#endif

}  // namespace
