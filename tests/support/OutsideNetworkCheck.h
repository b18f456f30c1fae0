#pragma once

#include <gtest/gtest.h>

#include "tests/support/NetworkLog.h"

namespace vantoro::testing {

// Fails a case that looked up a name other than localhost, or the name of an
// address outside loopback, or connected to a host other than loopback,
// naming the case, each process and the name or address, as the test
// program's log has them (NetworkLog); the guard has refused each at once. It
// looks once the fixture is destroyed, so what the case's children and
// members did before they ended is the case's; a line logged after that (by a
// thread or child still ending) is blamed on the next case to end. Installed
// once per test program as a listener (TestMain), which also fails the
// program for what is logged after its last case.
class OutsideNetworkCheck final : public ::testing::EmptyTestEventListener {
public:
    explicit OutsideNetworkCheck(NetworkLog& log) : log_(log) {}
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    NetworkLog& log_;
};

}  // namespace vantoro::testing
