#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryChildRequest.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryChildResult.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryChildRetirementResult.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryValidity.h"

namespace vantoro {

// Settles one recovery child from the command line without any desktop
// effect: under the writer lock (with the child as the run under recovery),
// the reviewed run's retained review, the child's one move, one fresh
// observation and the checks every settlement shares; then either the proof
// that the move took effect (reconcile) or its retirement as unknown
// (retire). 30 seconds of uptime cover it all. Changes while it runs are
// JournalError::unresolved, evidence that does not fit invalidProof.
class LocalRecoveryChildSettlement {
public:
    static constexpr double kBudgetSeconds = 30;

    // JournalError::invalidProof without an authority, for a malformed pin
    // or a child run that is the reviewed run.
    LocalRecoveryChildSettlement(LocalRecoveryChildRequest request, LocalRecoveryValidity::LocalAuthority localAuthority,
                                 platform::CancellationToken cancellation);

    QCoro::Task<LocalRecoveryChildResult> reconcile();
    QCoro::Task<LocalRecoveryChildRetirementResult> retire();

private:
    enum class ChildPin { checked, notYet };

    // The review and the child's one move; the child's bytes must hash to
    // its pin when `pin` says so.
    void readRunAndChild(ChildPin pin);
    // One observation, then the validity, the review pin and the target's
    // compatibility tag checked again.
    QCoro::Task<void> observe();
    bool childCompleted(const std::string& pin) const;
    // The historical read-back proves the child's move: confirmed and relinquished.
    void proveAndRelinquish();
    void recordCompleted(const std::string& completedSHA256);
    void requireRetirementOfThisRequest() const;
    LocalRecoveryChildResult childResult(const std::string& completedSHA256) const;
    LocalRecoveryChildRetirementResult retirementResult(const std::string& retiredSHA256) const;

    LocalRecoveryChildRequest request_;
    LocalRecoveryValidity validity_;
    platform::CancellationToken cancellation_;
    std::filesystem::path runDirectory_;
    std::filesystem::path childDirectory_;
    SpaceWriterLock lock_;
    LocalUnknownReverseReview review_;
    std::optional<DurableJournal> child_;
    Intent intent_;  // the child's one intent as read at the start
    FreshLocalRestoreMove move_;
    RawSpaceObservation observation_;
};

}  // namespace vantoro
