#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/operations/DesktopSingletonRequirement.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

class DurableJournal;

// The all-desktop fit of one display: tiles an app's controlled windows on
// every desktop they sit on, at most two to a desktop, by visiting each
// desktop through the journaled navigator of "desktop-visits.json" and
// writing every frame as a frame intent of the run's journal, prepared, then
// unknown just before the write and confirmed with the frame read back. Its
// restore puts those frames back desktop by desktop and returns the display
// to the Space the visit started on.
//
// A desktop holding more than two controlled windows keeps the two lowest
// window numbers; the others, and a window of a pair that cannot be placed in
// its half of the desktop (too large and not resizable), need a desktop of
// their own: the pass records them, returns to its starting Space and throws
// DesktopSingletonRequirement. Every other failure of a pass is a doubt: it
// stops where it is, writes "desktop-fit-failure.json" once and passes the
// error on. Nothing is ever written twice or retried.
//
// Main thread only; the object must outlive its operations.
class AllDesktopVisit {
public:
    using AuthorityRead = std::function<Authority()>;
    using LocalAuthorityRead = std::function<std::optional<LocalSpaceAuthority>()>;

    // How the restore treats a window that is no longer as the fit left it
    // (another Space, another frame, closed).
    enum class Ownership {
        exact,     // every frame is proven as left before any is written (JournalError::invalidProof otherwise)
        tolerant,  // such a window is left where its owner put it; its frame intent stays unrestored
    };
    // Whether the restore takes the writer lock over all runs itself.
    enum class RestoreLock {
        takeOwn,       // as each tiling pass does
        heldByCaller,  // the caller's restore holds it already
    };

    static constexpr size_t kMaxControlled = 48;
    static constexpr size_t kTilesPerDesktop = 2;

    // Reads `authority` (NativeSpaceFailure::cancelled without a valid lease),
    // takes a snapshot and the display's current Space and requires 1 to 48
    // controlled windows (JournalError::invalidProof), each alone on an
    // ordinary desktop of `display` (NativeSpaceFailure::identityChanged), a
    // journal that takes new frame intents (JournalError::recoveryOnly) and no
    // unsettled frame intent of a controlled window (JournalError::unresolved).
    // Only then does it create "desktop-visits.json" in `directory`, with
    // that snapshot as baseline and that Space as original. `frameJournal`
    // must outlive the visit. `cancellation` is the first pass's; every later
    // operation observes the token of its own caller, since the fit outlives
    // the task that built it.
    AllDesktopVisit(std::shared_ptr<DesktopVisitAdapter> adapter, DurableJournal& frameJournal,
                    const std::filesystem::path& directory, uint32_t display, std::set<Window> controlled,
                    AuthorityRead authority, platform::CancellationToken cancellation = {});
    AllDesktopVisit(const AllDesktopVisit&) = delete;
    AllDesktopVisit& operator=(const AllDesktopVisit&) = delete;

    // Restored by restore() and not tiled since.
    bool closed() const { return stage_ == Stage::closed; }
    bool running() const { return running_; }
    // The frames restore() put back, by window.
    const std::map<Window, Rect>& restoredGeometry() const { return restoredGeometry_; }
    // The reading taken when the visit was created.
    const Snapshot& baseline() const { return navigator_->journal().ledger().baseline; }
    const std::set<Window>& controlled() const { return controlled_; }
    // The frame intents of the run this visit wrote (or reused).
    const std::set<platform::Uuid>& frames() const { return frames_; }
    const RestoreDesktopVisit& navigator() const { return *navigator_; }

    // The first pass. JournalError::unresolved once a pass started or while
    // running. Takes the writer lock (no dirty siblings) for the pass, with a
    // deadline of the phase budget of the display's ordinary desktops and the
    // controlled windows.
    QCoro::Task<void> tile();
    // Another pass from the display's current Space under `authority` (its
    // lease must be valid: NativeSpaceFailure::cancelled). JournalError::
    // unresolved unless a pass started, none runs, the visit is not closed,
    // its journal holds no unknown visit, every frame intent of the run is
    // settled and the current Space is one of the visit's.
    QCoro::Task<void> refit(AuthorityRead authority, platform::CancellationToken cancellation);
    // Puts back every frame the visit wrote, desktop by desktop, and returns
    // the display to its starting Space; then the visit is closed.
    // `localAuthority` is read afresh at every check (none counts as no
    // lease: NativeSpaceFailure::cancelled at the start). JournalError::
    // unresolved while running, once closed, with an unknown visit or an
    // unsettled frame intent of the visit. A read-back that is not the
    // original frame is NativeSpaceFailure::unknown and the restore stays
    // begun in the visit journal, holding the run.
    QCoro::Task<void> restore(LocalAuthorityRead localAuthority, Ownership ownership, RestoreLock lock,
                              platform::CancellationToken cancellation);
    // After the windows of the singleton requirement got desktops of their
    // own: records the desktop as it is now as the journal's one continuation
    // and tiles again over its Spaces. JournalError::unresolved unless the
    // visit is closed after a singleton requirement, none runs, the
    // continuation is unused, its journal holds no unknown visit, every frame
    // intent of the run is settled and `authority` is still the visit's with
    // a valid lease. A window that would still need a desktop of its own is
    // NativeSpaceFailure::capacity.
    QCoro::Task<void> continueAfterSingletonAllocation(AuthorityRead authority, platform::CancellationToken cancellation);

private:
    enum class Stage { created, started, closed };
    enum class Operation { tile, refit, continuation };
    // The effect gate of one operation: not cancelled, before the deadline,
    // and a fresh authority with the initial generation, input epoch and a
    // valid lease.
    struct Gate {
        Authority initial;
        AuthorityRead read;
        double deadline = 0;
    };

    static const char* nameOf(Operation operation);
    bool passes(const Gate& gate) const;
    RestoreDesktopVisit::Valid validUnder(const Gate& gate) const;
    size_t ordinaryDesktops() const;
    // The pass's deadline: now plus the phase budget of the topology's
    // ordinary desktops and the controlled windows.
    void startBudget();
    // The controlled windows by the desktop each is alone on, in window
    // number order; NativeSpaceFailure::identityChanged for one that is not
    // alone on an ordinary desktop of the display in the topology.
    std::map<uint64_t, std::vector<Window>> placements(const Snapshot& reading) const;
    // Every frame intent of the run is confirmed or restored.
    bool runFramesSettled() const;
    std::vector<FrameIntent> unrestoredFrames() const;

    // The writer lock, the running mark and the deadline around one pass; a
    // failure other than a singleton requirement is recorded in the failure
    // file before it is passed on.
    QCoro::Task<void> runPass(Operation operation);
    QCoro::Task<void> pass(Operation operation);
    // Tiles `windows` (on `space` alone, by window number) in the cells of
    // `bounds`; adds to `singletons` those that need a desktop of their own.
    QCoro::Task<void> tileDesktop(uint64_t space, std::vector<Window> windows, Snapshot there, Rect bounds,
                                  std::set<Window>& singletons);
    QCoro::Task<void> writeFrame(Window window, uint64_t space, Rect original, Rect target);
    // Reads the frame back until it settles (FrameSettling); the display must stay on `space`.
    QCoro::Task<Rect> settledFrame(Window window, uint64_t space, RestoreDesktopVisit::Valid valid);
    void recordFailure(Operation operation, const std::exception_ptr& failure) const;

    QCoro::Task<void> restoreFrames(std::vector<FrameIntent> intents, Ownership ownership, RestoreDesktopVisit::Valid valid,
                                    std::map<Window, Rect>& restored);
    // The window's frame now, when it is still alone on its Space within 3
    // points of the frame applied; otherwise nothing (tolerant) or
    // JournalError::invalidProof (exact).
    std::optional<Rect> frameAsLeft(const FrameIntent& intent, const Snapshot& there, Ownership ownership);
    // Writes `original` from `current`, the frame the window was found at.
    QCoro::Task<void> restoreFrame(FrameIntent intent, Rect current, RestoreDesktopVisit::Valid valid,
                                   std::map<Window, Rect>& restored);

    std::shared_ptr<DesktopVisitAdapter> adapter_;
    DurableJournal& frameJournal_;
    std::filesystem::path directory_;
    uint32_t display_;
    std::set<Window> controlled_;
    platform::CancellationToken cancellation_;
    Gate passGate_;
    std::unique_ptr<RestoreDesktopVisit> navigator_;
    Stage stage_ = Stage::created;
    bool running_ = false;
    std::optional<DesktopSingletonRequirement> singletons_;
    std::set<platform::Uuid> frames_;
    std::map<Window, Rect> restoredGeometry_;
};

}  // namespace vantoro
