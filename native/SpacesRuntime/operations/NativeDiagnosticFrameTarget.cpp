#include "native/SpacesRuntime/operations/NativeDiagnosticFrameTarget.h"

#include <set>

namespace vantoro {
namespace {

constexpr size_t kMostTargets = 2;

}  // namespace

std::vector<NativeDiagnosticFrameTarget> NativeDiagnosticFrameTarget::newest(
    const std::vector<NativeDiagnosticFrameTarget>& targets, uint64_t space) {
    std::vector<NativeDiagnosticFrameTarget> result;
    if (space == 0) return result;
    std::set<Window> seen;
    for (auto target = targets.rbegin(); target != targets.rend() && result.size() < kMostTargets; ++target) {
        const bool newestOfWindow = seen.insert(target->window).second;
        if (newestOfWindow && !target->restored && target->space == space) result.push_back(*target);
    }
    return result;
}

}  // namespace vantoro
