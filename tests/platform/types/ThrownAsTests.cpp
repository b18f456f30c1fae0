#include <exception>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/types/ThrownAs.h"

namespace vantoro::testing {
namespace {

// Callers ask about a kept failure that may be none: a stop that ended well
// keeps no failure, and that is no failure of any type.
TEST(ThrownAsTest, AnswersForTheTypeItsBasesAndNothingElse) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool runtimeError;
    };
    const Case cases[] = {
        {"no failure at all", nullptr, false},
        {"the type itself", std::make_exception_ptr(std::runtime_error("x")), true},
        {"a type derived from it", std::make_exception_ptr(std::range_error("x")), true},
        {"a sibling type", std::make_exception_ptr(std::logic_error("x")), false},
        {"no std::exception at all", std::make_exception_ptr(std::string("x")), false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(platform::thrownAs<std::runtime_error>(test.failure), test.runtimeError) << test.name;
    }
}

}  // namespace
}  // namespace vantoro::testing
