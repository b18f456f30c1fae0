#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/operations/ExistingDesktopPreview.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/session/SessionActivity.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The owner's move of one existing window to another existing desktop, the
// one effect of a fresh run: journaled as prepared, marked unknown right
// before its single dispatch, and confirmed only by an observed proof. It is
// never retried; an outcome that cannot be proven stays unknown and holds the
// run. A move the bridge refused before sending anything is settled as never
// dispatched.
class ExistingWindowMove {
public:
    using LocalAuthority = std::function<std::optional<LocalSpaceAuthority>()>;

    // The session's state the move reads and sets.
    struct SessionState {
        SessionActivity& activity;
        bool& complete;
        bool& awaitingReview;
    };

    static constexpr double kBudgetSeconds = 8;
    static constexpr int kProofAttempts = 20;

    ExistingWindowMove(NativeSpaceAdapter& adapter, DurableJournal& journal, std::filesystem::path directory,
                       SessionState session, ExistingDesktopPreview preview, Window window, uint64_t target,
                       LocalAuthority localAuthority, platform::CancellationToken cancellation);

    QCoro::Task<void> run();

    // The run's journal holds no intent and no frame intent.
    static bool holdsNothing(const DurableJournal& journal);
    // No operation runs and the run is fresh: created by this session, nothing journaled.
    static bool idleFreshRun(const SessionActivity& activity, const DurableJournal& journal);

private:
    // What the move proved about the desktop before anything was journaled.
    struct Reservation {
        Command command;
        int32_t token = 0;
        RawSpaceObservation admission;
        Snapshot before;
        Rect originalFrame;
    };

    void admit();
    QCoro::Task<Reservation> reserve();
    platform::Uuid journalIntent(const Reservation& reservation);
    QCoro::Task<void> dispatchAndProve(const Reservation& reservation, platform::Uuid id);
    QCoro::Task<Snapshot> prove(const Reservation& reservation, const platform::Uuid& id);
    // Records what can still be learnt of a dispatched move that failed, and
    // settles a move the bridge refused before sending; throws.
    QCoro::Task<void> handleUnknownOutcome(const Reservation& reservation, platform::Uuid id, std::exception_ptr failure);

    bool valid() const;
    void requireValid(NativeSpaceFailure::Case refusal) const;
    // The local authority read now: lease valid exactly when there is one.
    Authority currentAuthority() const;
    Intent intent(const platform::Uuid& id) const;
    QCoro::Task<void> pause(std::chrono::milliseconds duration);

    NativeSpaceAdapter& adapter_;
    DurableJournal& journal_;
    std::filesystem::path directory_;
    SessionState session_;
    ExistingDesktopPreview preview_;
    Window window_;
    uint64_t target_;
    LocalAuthority localAuthority_;
    platform::CancellationToken cancellation_;
    Authority initial_;
};

}  // namespace vantoro
