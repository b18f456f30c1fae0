#include "native/SpacesRuntime/session/NativeSpacesSession.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;

// The local user's authority as the allocation and the tiling take it, read
// afresh on every call.
NativeSpacesSession::AuthorityRead mappedAuthority(NativeSpacesSession::LocalAuthority localAuthority) {
    return [localAuthority = std::move(localAuthority)] { return LocalSpaceAuthority::authorityOf(localAuthority()); };
}

// A reviewed plan from its storing to its every way out: while it is stored,
// every allocation of the session is checked and counted against it.
class ReviewedPlanScope {
public:
    ReviewedPlanScope(SessionAllocationState& state, LocalReviewedDesktopAdmission reviewed,
                      std::optional<std::map<Window, FrameBox>> frames)
        : state_(state) {
        state_.localReviewedDesktopAdmission = std::move(reviewed);
        state_.localReviewedCreateArmed = 0;
        state_.localReviewedFrames = std::move(frames);
    }
    ReviewedPlanScope(const ReviewedPlanScope&) = delete;
    ReviewedPlanScope& operator=(const ReviewedPlanScope&) = delete;
    ~ReviewedPlanScope() {
        state_.localReviewedDesktopAdmission.reset();
        state_.localReviewedCreateArmed = 0;
        state_.localReviewedFrames.reset();
    }

private:
    SessionAllocationState& state_;
};

}  // namespace

QCoro::Task<void> NativeSpacesSession::arrangeLocal(uint32_t display, LocalAuthority localAuthority,
                                                    platform::CancellationToken cancellation) {
    const AuthorityRead authority = mappedAuthority(std::move(localAuthority));
    auto allocation = allocate(display, authority, std::nullopt, cancellation);
    co_await allocation;
    auto tiling = tileAllDesktops(display, authority, std::move(cancellation));
    co_await tiling;
}

QCoro::Task<void> NativeSpacesSession::arrangeLocalReviewedPlan(uint32_t display, LocalReviewedDesktopAdmission reviewed,
                                                                std::optional<std::map<Window, FrameBox>> expectedFrames,
                                                                LocalAuthority localAuthority,
                                                                platform::CancellationToken cancellation) {
    activity_.refuseWhileRunning(Case::cancelled);
    const bool countAllowed =
        reviewed.authorisedCreates >= 0 && reviewed.authorisedCreates <= LocalReviewedDesktopAdmission::kMaxAuthorisedCreates;
    NativeSpaceFailure::require(!allocation_.localReviewedDesktopAdmission && countAllowed, Case::cancelled);
    const ReviewedPlanScope plan(allocation_, std::move(reviewed), std::move(expectedFrames));
    auto arrangement = arrangeLocal(display, std::move(localAuthority), std::move(cancellation));
    co_await arrangement;
}

}  // namespace vantoro
