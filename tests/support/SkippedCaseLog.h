#pragma once

#include <string>

#include <gtest/gtest.h>

namespace vantoro::testing {

// Appends each skipped case's name and reason, one line each, to the file
// named by $VANTORO_SKIPPED_CASES, so that the test command can list them
// after ctest: ctest runs a suite as one entry and reports a suite with a
// skipped case as passed. Without the variable it records nothing.
class SkippedCaseLog : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override;
    // Whether every skip was written; a skip that could not be is said on
    // standard error and fails the program, so that it is never hidden.
    bool everySkipRecorded() const { return everySkipRecorded_; }

private:
    static std::string reasonOf(const ::testing::TestResult& result);

    bool everySkipRecorded_ = true;
};

}  // namespace vantoro::testing
