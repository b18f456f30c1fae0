#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/session/RestoreRevalidation.h"
#include "native/SpacesRuntime/session/ReviewedPositionCorrection.h"
#include "native/SpacesRuntime/session/SessionRestore.h"

namespace vantoro {

QCoro::Task<void> NativeSpacesSession::restore(LocalAction action, LocalAuthority localAuthority, RestoreRouting routing,
                                               platform::CancellationToken cancellation) {
    SessionRestore restore({*adapter_, journal_, directory_, activity_, complete_, awaitingReview_, allocation_, restoreVisits_,
                            [this] { requireLiveDisplayOwner(); }},
                           action, std::move(localAuthority), std::move(routing), std::move(cancellation));
    co_await restore.run();
}

QCoro::Task<void> NativeSpacesSession::revalidateBeforeRestoreEffect(RestoreRouting::BeforeEffect beforeEffect,
                                                                     std::function<bool()> valid,
                                                                     platform::CancellationToken cancellation) {
    co_await RestoreRevalidation::beforeEffect(std::move(beforeEffect), std::move(valid), std::move(cancellation));
}

QCoro::Task<void> NativeSpacesSession::correctReviewedPartialPosition(ReviewedPosition reviewed, LocalAuthority localAuthority,
                                                                      platform::CancellationToken cancellation) {
    ReviewedPositionCorrection correction({*adapter_, journal_, directory_, activity_}, std::move(reviewed),
                                          std::move(localAuthority), std::move(cancellation));
    co_await correction.run();
}

}  // namespace vantoro
