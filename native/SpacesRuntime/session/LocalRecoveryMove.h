#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/ledger/LocalRecoverySpaceBinding.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/session/ExistingWindowMove.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The one desktop effect of a local recovery child run: a reviewed window put
// back from `from` to `to`. Journaled as prepared, marked unknown with its
// dispatch telemetry and compatibility lease before anything reaches the
// window server, dispatched at most once, then read back until the journal's
// proof accepts it, confirmed and at once relinquished, so that no restore
// ever moves the window away again. A move that stops after it was marked
// unknown stays unknown; its telemetry tells reconciliation or retirement how
// far it got.
class LocalRecoveryMove {
public:
    using LocalAuthority = std::function<std::optional<LocalSpaceAuthority>()>;
    using SessionState = ExistingWindowMove::SessionState;

    static constexpr double kBudgetSeconds = 8;
    static constexpr double kReadbackSeconds = 3;
    static constexpr int kProofAttempts = 20;

    LocalRecoveryMove(NativeSpaceAdapter& adapter, DurableJournal& journal, std::filesystem::path directory, SessionState session,
                      FreshLocalRestoreMove move, LocalRecoverySpaceBinding reviewedSpaces, LocalAuthority localAuthority,
                      platform::CancellationToken cancellation);

    // Refuses (NativeSpaceFailure::cancelled) a busy session or one whose
    // journal is not new and empty, or no authority, before anything else.
    QCoro::Task<void> run();

private:
    // What the move proved before anything was journaled.
    struct Reservation {
        RawSpaceObservation raw;
        Snapshot before;
        int32_t token = 0;
    };

    void admitFreshChild();
    QCoro::Task<Reservation> reserve();
    int32_t drawToken(const Snapshot& before) const;
    platform::Uuid journalIntent(const Reservation& reservation);
    QCoro::Task<void> dispatch(const Reservation& reservation, const platform::Uuid& id);
    QCoro::Task<void> proveAndSettle(const Reservation& reservation, const platform::Uuid& id);
    bool proves(const Reservation& reservation, const Snapshot& after) const;
    // Clears a lease the bridge left at 0, records whether the child now
    // holds an unknown effect, and throws `failure` (or the clearing's error).
    void fail(const Reservation& reservation, const platform::Uuid& id, std::exception_ptr failure);

    bool gate() const;
    void requireGate(NativeSpaceFailure::Case refusal) const;
    // The caller's authority now: lease valid exactly when there is one.
    Authority authority() const;
    QCoro::Task<void> pause(std::chrono::milliseconds duration);
    Command command() const;

    NativeSpaceAdapter& adapter_;
    DurableJournal& journal_;
    std::filesystem::path directory_;
    SessionState session_;
    FreshLocalRestoreMove move_;
    LocalRecoverySpaceBinding reviewedSpaces_;
    LocalAuthority localAuthority_;
    platform::CancellationToken cancellation_;
    Authority initial_;
};

}  // namespace vantoro
