#pragma once

#include <gtest/gtest.h>

#include "tests/support/ProgramHome.h"

namespace vantoro::testing {

// Fails a case that wrote into the test program's home (ProgramHome), that
// is outside the case's own home, naming the case and each file, and removes
// what it wrote. It looks once the fixture is destroyed, so a member's
// destructor that outlived TearDown is caught too; a file written after that
// (by a thread or child still ending) is blamed on the next case to end.
// Installed once per test program as a listener (TestMain), which also fails
// the program for what the home holds after its last case.
class OutsideHomeCheck final : public ::testing::EmptyTestEventListener {
public:
    explicit OutsideHomeCheck(const ProgramHome& home) : home_(home) {}
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    const ProgramHome& home_;
};

}  // namespace vantoro::testing
