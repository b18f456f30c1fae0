#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/operations/DesktopSingletonRequirement.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/operations/SingletonAllocationRequest.h"
#include "native/SpacesRuntime/session/SessionActivity.h"
#include "native/SpacesRuntime/session/SessionAllocationState.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

class AllDesktopVisit;
class SessionOperation;

// One tiling of every desktop of a display after an allocation: the first
// builds the session's all-desktop fit over the allocated windows and tiles
// it; every later one only refits that fit. When the fit finds windows that
// need a desktop of their own, it puts its frames back, the allocation gives
// each of those windows a desktop, and the fit continues over the desktops
// added. Once the fit exists, any failure leaves the session awaiting review;
// nothing is retried.
class NativeAllDesktopTiling {
public:
    using AuthorityRead = std::function<Authority()>;
    // The session's allocation of the windows that need a desktop of their own.
    using SingletonAllocation = std::function<QCoro::Task<void>(SingletonAllocationRequest)>;

    // What the tiling reads and writes of its session.
    struct Session {
        std::shared_ptr<NativeSpaceAdapter> adapter;
        DurableJournal& journal;
        std::filesystem::path directory;
        SessionActivity& activity;
        const bool& complete;
        bool& awaitingReview;
        SessionAllocationState& state;
        SingletonAllocation allocateSingletons;
    };

    NativeAllDesktopTiling(Session session, uint32_t display, AuthorityRead authority, platform::CancellationToken cancellation);

    // NativeSpaceFailure::unknown, changing nothing, while the session runs,
    // before an allocation completed or while it awaits review.
    QCoro::Task<void> run();

private:
    // A new fit over the allocated windows, stored on the session; nothing
    // when there is no window to tile. Refuses (leaving the session's hold as
    // it was) without a valid lease (`cancelled`), without allocated windows
    // or when one of them is no longer alone on an ordinary desktop of the
    // display (`identityChanged`).
    std::shared_ptr<AllDesktopVisit> newFit();
    void requireAllocatedWindowsInPlace(const Snapshot& snapshot) const;
    // Restore, singleton allocation and continuation, with `running` off
    // during the allocation (which refuses a running session).
    QCoro::Task<void> giveSingletonsDesktops(AllDesktopVisit& fit, DesktopSingletonRequirement requirement,
                                             std::optional<SessionOperation>& operation);
    // The restore's local authority: the current one only while it is still
    // the initial authority with its lease.
    std::optional<LocalSpaceAuthority> unchangedLocalAuthority() const;
    // Runs one step of the fit; a failure holds the session.
    QCoro::Task<void> holdingOnFailure(QCoro::Task<void> step);

    Session session_;
    uint32_t display_;
    AuthorityRead authority_;
    platform::CancellationToken cancellation_;
    Authority initial_;
};

}  // namespace vantoro
