#pragma once

#include <string>

namespace vantoro::input {

// The outcome of a text or clipboard commit, answered to the viewer:
// everything was posted, something may have taken effect, or nothing was done.
enum class CommitResult { injected, unknown, refused };

// "injected", "unknown" or "refused".
std::string commitResultWord(CommitResult result);

}  // namespace vantoro::input
