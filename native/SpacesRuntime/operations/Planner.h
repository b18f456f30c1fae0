#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "native/SpacesRuntime/model/Authority.h"
#include "native/SpacesRuntime/model/Command.h"
#include "native/SpacesRuntime/model/ProspectiveCreateEvidence.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// The pure plan of one allocation: place the local windows on desktops of one
// display, at most `capacity` (1 or 2) to a desktop, one Command at a time,
// checking every observed result before the next. It performs no effect and
// depends only on its inputs and their order.
//
// Create mode (no actionable set): every group of `capacity` windows gets a new
// desktop; all creates come first, then the moves in window order.
// Existing-desktop mode (an actionable set): windows stay where their desktop
// still has room, move to existing desktops with room, and only the rest get
// new desktops.
//
// `next` and `reconcile` alternate strictly. Every operation checks before it
// changes anything, so a plan that threw is exactly as before. All errors are
// Failure cases (and the JournalError of a create's evidence checks).
class Planner {
public:
    static constexpr size_t kMaxLocalWindows = 48;
    static constexpr size_t kMaxActionableWindows = 512;

    // Admits a plan; Failure::invalidSnapshot on any admission failure.
    Planner(const Snapshot& snapshot, const std::vector<Window>& localWindows, uint32_t display, const Authority& authority,
            const std::optional<std::set<Window>>& actionable, int capacity);

    // The next command (recorded as pending), or nothing when the plan is complete.
    std::optional<Command> next(const Snapshot& snapshot, const Authority& authority);
    // Verifies the snapshot read back after the pending command and records it.
    void reconcile(const Snapshot& snapshot, const Authority& authority,
                   const std::optional<ProspectiveCreateEvidence>& prospectiveCreate = std::nullopt);
    // After the caller switched the display's current desktop: the same
    // desktops, possibly listed in another order.
    void acceptConfirmedSelectionOrder(const Snapshot& snapshot, const Authority& authority);
    // The moves that would send this plan's moved windows back, most recent
    // first; moves whose window is no longer exactly on its target are skipped.
    std::vector<Command> restoration(const Snapshot& snapshot, bool localStopAuthorized) const;

    const std::vector<std::vector<Window>>& groups() const { return groups_; }
    bool requiresCreateAtAdmission() const { return requiresCreateAtAdmission_; }
    const std::vector<uint64_t>& ownedSpaces() const { return ownedSpaces_; }
    const std::vector<Command>& ownedMoves() const { return ownedMoves_; }
    const std::optional<Command>& pending() const { return pending_; }

private:
    void requireCurrent(const Authority& authority) const;
    void placeOnExistingDesktops(const std::set<Window>& actionable);
    void reconcileMove(const Snapshot& snapshot);
    void reconcileCreate(const Snapshot& snapshot, const std::optional<ProspectiveCreateEvidence>& prospectiveCreate);
    // Windows of the groups, in order, neither moved nor kept.
    std::vector<Window> remaining() const;
    // The display's ordinary desktop with `id` in `snapshot`.
    bool isDesktop(const Snapshot& snapshot, uint64_t id) const;

    std::vector<std::vector<Window>> groups_;
    bool requiresCreateAtAdmission_ = true;
    std::vector<uint64_t> ownedSpaces_;
    std::vector<Command> ownedMoves_;
    std::optional<Command> pending_;
    Snapshot baseline_;
    uint32_t display_ = 0;
    uint64_t generation_ = 0;
    uint64_t inputEpoch_ = 0;
    Snapshot expected_;
    std::set<Window> moved_;
    std::set<Window> kept_;
    std::map<Window, uint64_t> destinations_;
    bool useExisting_ = false;
    int capacity_ = 1;
};

}  // namespace vantoro
