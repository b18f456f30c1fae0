#pragma once

#include <cstdint>
#include <exception>
#include <optional>

namespace vantoro {

// Whether a capture stop whose cleanup step failed while a CapCut refresh is
// present may keep the cleanup open for one more observation of a CapCut
// exit that happened before the display was adapted.
namespace CapCutPreDisplayExitRecovery {

// The error is the CapCut refresh's `held`.
bool heldByRefresh(const std::exception_ptr& error);

// True exactly when the failure is the refresh's `held`, the private
// display, streams, owned-display session and fullscreen return are all gone
// (`released`), the stop still holds its input monitors over the unchanged
// epoch before its deadline (`monitorsRetained`), an epoch was recorded at
// the start (its value is the caller's to compare) and the refresh can still
// be observed (`eligible`).
bool mayRetry(const std::exception_ptr& error, bool released, bool monitorsRetained, std::optional<uint64_t> originalEpoch,
              bool eligible);

}  // namespace CapCutPreDisplayExitRecovery
}  // namespace vantoro
