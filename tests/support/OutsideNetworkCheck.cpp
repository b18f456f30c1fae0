#include "tests/support/OutsideNetworkCheck.h"

#include <string>

namespace vantoro::testing {

void OutsideNetworkCheck::OnTestEnd(const ::testing::TestInfo& test) {
    const auto lines = log_.takeNew();
    if (lines.empty()) return;
    std::string tried;
    for (const auto& line : lines) tried += (tried.empty() ? "" : ", ") + line;
    ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " reached outside the machine: [" << tried
                  << "]; a test looks up no name but localhost and connects only to loopback: point the request at a "
                     "double on 127.0.0.1, or at an address that refuses it (RefusingAddress)";
}

}  // namespace vantoro::testing
