#pragma once

#include <filesystem>

namespace vantoro::TeardownHold {

// Whether the run's display teardown holds: none once the automatic
// retirement or one of the pinned reviews is complete (asked in that order),
// otherwise as the teardown journal's own files say. Every error is thrown,
// never turned into an answer.
bool holds(const std::filesystem::path& directory);

}  // namespace vantoro::TeardownHold
