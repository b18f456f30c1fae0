#include "native/SpacesRuntime/recovery/NativeCaptureConnectionPolicy.h"

#include <algorithm>
#include <set>
#include <string>

#include "native/SpacesRuntime/recovery/NativeCaptureConnectionFailure.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/storage/RunPaths.h"

namespace vantoro::NativeCaptureConnectionPolicy {
namespace {

std::string runName(const std::filesystem::path& run) { return RunPaths::standardized(run).filename().string(); }

void requireNone(const std::vector<std::filesystem::path>& held) {
    if (!held.empty()) throw NativeCaptureConnectionFailure(NativeCaptureConnectionFailure::Case::recoveryHeld);
}

}  // namespace

void requireDisplayAdaptationReady(bool requestsVirtualDisplay) {
    if (!requestsVirtualDisplay) return;
    requireNone(NativeSpaceStorage::recoverableRuns(RunPaths::root()));
}

void requireDisplayAdaptationReady(const std::vector<std::filesystem::path>& ownRuns) {
    requireNone(excludingOwnRuns(NativeSpaceStorage::recoverableRuns(RunPaths::root()), ownRuns));
}

std::vector<std::filesystem::path> excludingOwnRuns(const std::vector<std::filesystem::path>& recoverable,
                                                    const std::vector<std::filesystem::path>& own) {
    std::set<std::string> names;
    for (const auto& run : own) names.insert(runName(run));
    std::vector<std::filesystem::path> others;
    std::copy_if(recoverable.begin(), recoverable.end(), std::back_inserter(others),
                 [&](const auto& run) { return !names.count(runName(run)); });
    return others;
}

}  // namespace vantoro::NativeCaptureConnectionPolicy
