#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/session/RestoreAuthority.h"
#include "native/SpacesRuntime/session/RestoreContext.h"
#include "native/SpacesRuntime/session/RestoreRouting.h"

namespace vantoro {

// One restore of a session: it undoes what the run did to the desktop, each
// step a journaled, proven effect, in a fixed order: the admission (refused
// while anything of the run holds for review), the all-desktop fit's own
// frames, the settling of what was never dispatched, the frames newest
// first, the reverse moves newest first, and the end, which takes the
// display back and brings `awaitingReview` up to date. Nothing whose outcome
// is unknown is ever sent again: an unknown intent, an unfinished frame
// restore or an unknown visit holds the run for a review instead.
//
// A run that holds only the owned-display record restores nothing: the
// session only confirms that the hold is its own and idle, and is complete.
class SessionRestore {
public:
    using LocalAuthority = NativeSpacesSession::LocalAuthority;

    // What the restore reads and changes of its session.
    struct Session {
        NativeSpaceAdapter& adapter;
        DurableJournal& journal;
        std::filesystem::path directory;
        SessionActivity& activity;
        bool& complete;
        bool& awaitingReview;
        SessionAllocationState& allocation;
        std::shared_ptr<RestoreDesktopVisit>& restoreVisits;
        // JournalError::recoveryOnly unless this session holds the live display.
        std::function<void()> requireLiveDisplayOwner;
    };

    SessionRestore(Session session, NativeSpacesSession::LocalAction action, LocalAuthority localAuthority,
                   RestoreRouting routing, platform::CancellationToken cancellation);

    QCoro::Task<void> run();

private:
    void confirmOwnedDisplayHold();
    // The gates before anything is set; each refusal leaves the session untouched.
    void admit();
    // From the moment the session runs until the writer lock is released.
    QCoro::Task<void> runAdmitted();
    QCoro::Task<void> restoreAllDesktopFit();
    // Intents never dispatched are cancelled and leases left by a send are cleared.
    void settleUndispatched();
    // The end of restore: the display back where the user was, or the caller's
    // observation of every restored window.
    QCoro::Task<void> end(RestoreContext& context);
    QCoro::Task<void> endReviewed(RestoreContext& context);
    // Raises `awaitingReview` when the run holds anything unproven, and with
    // `counted` when the navigator is unknown.
    enum class NavigatorHold { ignored, counted };
    void raiseHold(NavigatorHold navigator);

    Session session_;
    NativeSpacesSession::LocalAction action_;
    LocalAuthority localAuthority_;
    RestoreRouting routing_;
    platform::CancellationToken cancellation_;
    // From the start of the admitted restore, whose moment sets the expiry.
    std::optional<RestoreAuthority> authority_;
};

}  // namespace vantoro
