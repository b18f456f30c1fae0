#include "tests/support/OutsideHomeCheck.h"

#include <string>

namespace vantoro::testing {

void OutsideHomeCheck::OnTestEnd(const ::testing::TestInfo& test) {
    const std::string left = home_.takeLeft();
    if (left.empty()) return;
    ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " wrote [" << left << "] in the test program's home "
                  << home_.path()
                  << ", outside its own home: a fixture member made before SetUp or at work after TearDown, or a case "
                     "without a home of its own, reached HOME or the XDG folders";
}

}  // namespace vantoro::testing
