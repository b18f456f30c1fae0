#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryProgress.h"
#include "native/SpacesRuntime/recovery/LocalRecoveryValidity.h"
#include "native/SpacesRuntime/recovery/LocalReverseRecoveryResult.h"

namespace vantoro {

// One invocation of the local reverse recovery of a held run: the pin, the
// review (recorded or re-read), then each fresh move decided in the progress
// ledger, in order. A deadline of 120 seconds of uptime covers it all.
class LocalReverseRecoveryRun {
public:
    static constexpr double kBudgetSeconds = 120;

    // JournalError::invalidProof without an authority or for a malformed pin.
    LocalReverseRecoveryRun(platform::Uuid run, platform::Uuid selected, std::string expectedSourceSHA256,
                            LocalRecoveryValidity::LocalAuthority localAuthority, platform::CancellationToken cancellation);

    QCoro::Task<LocalReverseRecoveryResult> perform();

private:
    // The review in force and whether the run was reviewed before this invocation.
    QCoro::Task<void> review(DurableJournal& journal);
    void seedResult();
    QCoro::Task<void> restore(const FreshLocalRestoreMove& move);
    // The window is not exactly on `from`: the reason it is skipped.
    static std::string skipReason(const FreshLocalRestoreMove& move, const Membership& membership);
    void skip(const FreshLocalRestoreMove& move, const std::string& reason);
    // Proves the child's journal shows its move completed; returns its move
    // intent and pin.
    std::pair<platform::Uuid, std::string> provenChild(const std::filesystem::path& child,
                                                       const FreshLocalRestoreMove& move) const;

    platform::Uuid run_;
    platform::Uuid selected_;
    std::string expectedSourceSHA256_;
    LocalRecoveryValidity validity_;
    platform::CancellationToken cancellation_;
    std::filesystem::path directory_;
    NativeSpaceAdapter adapter_;
    bool reviewedBefore_ = false;
    LocalUnknownReverseReview review_;
    std::string reviewedSourceSHA256_;
    std::unique_ptr<LocalRecoveryProgress> progress_;
    LocalReverseRecoveryResult result_;
};

}  // namespace vantoro
