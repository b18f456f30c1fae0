#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retiring/DesktopVisitReviewPins.h"
#include "native/SpacesRuntime/retiring/UnarmedReturnPins.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro::NativeDesktopVisitReview {

// The unknown desktop-visit review of the held run `directory`. Under the
// writer lock (the run under recovery, no dirty sibling): the run and its
// pins, this build's manifest hash and the owner's source window; then, with
// local input watched, a first observation hashing to the pin and admitted by
// the owner rule and three confirming ones 100 ms apart; the receipt,
// checked as a stored one, is written once as
// "desktop-visit-observed-retirement.json". A failed pin is
// JournalError::invalidProof, input NativeSpaceFailure::cancelled, another
// display, mirroring, another current Space or changed contents
// NativeSpaceFailure::identityChanged, an existing receipt
// JournalError::recoveryOnly; the lock's and the steps' errors pass on.
// Nothing is written unless every check passed.
QCoro::Task<void> review(std::filesystem::path directory, ReviewPins pins, platform::CancellationToken cancellation = {});

// The fresh return after a review of `directory` (`reviewSHA256` its
// receipt's hash): under the writer lock, on the build and operating system
// that reviewed, three observations of the reviewed desktop, then the child
// run named by the review (made 0700: JournalError::recoveryOnly when it
// exists or was retired) with its empty journal and the request, the
// navigator's one selection of the original Space while no input came within
// 10 seconds of uptime (JournalError::unresolved, nothing pressed, otherwise),
// three observations of the returned desktop and the completion. Errors as
// for `review`; once the child run exists a failure leaves it as it stands.
QCoro::Task<void> freshReturn(std::filesystem::path directory, std::string reviewSHA256, std::string reviewerSourceSHA256,
                              platform::CancellationToken cancellation = {});

// The unarmed-return retirement of the child run of `directory`, unchanged.
QCoro::Task<void> retireUnarmedReturn(std::filesystem::path directory,
                                      NativeDesktopVisitUnarmedRetirement::UnarmedReturnPins pins);

}  // namespace vantoro::NativeDesktopVisitReview
