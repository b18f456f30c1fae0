#include "native/App/shell/NativeDesktopsStandIn.h"

#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "platform/files/Directories.h"

namespace vantoro::shell {
namespace {

// Without a capture controller there is no capture generation and no window
// layout counting the owner's input: the authority stays the first one.
std::optional<LocalSpaceAuthority> ownerAuthority() { return LocalSpaceAuthority{0, 0}; }

// A Mac that never stored anything has no runs, not a missing run root.
std::vector<std::filesystem::path> recoverableRuns() {
    if (!std::filesystem::exists(platform::Directories::applicationSupport())) return {};
    return NativeSpaceStorage::recoverableRuns();
}

}  // namespace

NativeDesktopsStandIn::NativeDesktopsStandIn() : review_(recoverableRuns, ownerAuthority) {}

QCoro::Task<void> NativeDesktopsStandIn::restoreNativeDesktops(Recovery, StillValid) {
    throw MacError::message(restoreUnavailableText);
    co_return;
}

QCoro::Task<NativeCreateReview::Preview> NativeDesktopsStandIn::previewNativeCreateReview(StillValid stillValid) {
    co_return review_.preview(stillValid);
}

QCoro::Task<void> NativeDesktopsStandIn::acknowledgeNativeCreateReview(NativeCreateReview::Preview preview,
                                                                       StillValid stillValid) {
    co_await review_.acknowledge(std::move(preview), std::move(stillValid));
    status_ = NativeCreateReview::endedText;
}

}  // namespace vantoro::shell
