#include "native/SpacesRuntime/operations/Planner.h"

#include <algorithm>

#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/model/Failure.h"
#include "native/SpacesRuntime/model/ProspectiveStickyClassification.h"

namespace vantoro {
namespace {

using Case = Failure::Case;

void admit(bool condition) { Failure::require(condition, Case::invalidSnapshot); }

// The one Space a window is shown on; nothing when it is on none or several.
std::optional<uint64_t> onlySpace(const Snapshot& snapshot, const Window& window) {
    const auto found = snapshot.membership.find(window);
    if (found == snapshot.membership.end() || found->second.size() != 1) return std::nullopt;
    return *found->second.begin();
}

bool onExactly(const Snapshot& snapshot, const Window& window, uint64_t space) { return onlySpace(snapshot, window) == space; }

}  // namespace

Planner::Planner(const Snapshot& snapshot, const std::vector<Window>& localWindows, uint32_t display, const Authority& authority,
                 const std::optional<std::set<Window>>& actionable, int capacity)
    : baseline_(snapshot),
      display_(display),
      generation_(authority.generation),
      inputEpoch_(authority.inputEpoch),
      expected_(snapshot),
      capacity_(capacity) {
    admit(capacity == 1 || capacity == 2);
    admit(authority.leaseValid);
    const std::set<Window> local(localWindows.begin(), localWindows.end());
    admit(!localWindows.empty() && localWindows.size() <= kMaxLocalWindows && local.size() == localWindows.size());
    std::set<uint64_t> ids;
    for (const auto& space : snapshot.spaces) admit(ids.insert(space.id).second);
    admit(std::any_of(snapshot.spaces.begin(), snapshot.spaces.end(),
                      [&](const Space& space) { return space.ordinary && space.display == display; }));
    for (const auto& window : localWindows) {
        const auto space = onlySpace(snapshot, window);
        admit(space && isDesktop(snapshot, *space));
    }
    for (size_t start = 0; start < localWindows.size(); start += static_cast<size_t>(capacity)) {
        const auto end = std::min(localWindows.size(), start + static_cast<size_t>(capacity));
        groups_.emplace_back(localWindows.begin() + static_cast<ptrdiff_t>(start), localWindows.begin() + static_cast<ptrdiff_t>(end));
    }
    if (!actionable) return;
    admit(std::includes(actionable->begin(), actionable->end(), local.begin(), local.end()));
    admit(actionable->size() <= kMaxActionableWindows);
    useExisting_ = true;
    placeOnExistingDesktops(*actionable);
}

void Planner::placeOnExistingDesktops(const std::set<Window>& actionable) {
    std::vector<uint64_t> desktops;
    for (const auto& space : baseline_.spaces) {
        if (space.ordinary && space.display == display_) desktops.push_back(space.id);
    }
    auto isListed = [&](uint64_t id) { return std::find(desktops.begin(), desktops.end(), id) != desktops.end(); };
    std::map<uint64_t, int> occupancy;
    std::set<Window> local;
    for (const auto& group : groups_) local.insert(group.begin(), group.end());
    // Other actionable windows already take room on the desktop they are on alone.
    for (const auto& window : actionable) {
        if (local.count(window)) continue;
        admit(baseline_.membership.count(window) != 0);
        const auto space = onlySpace(baseline_, window);
        if (space && isListed(*space)) ++occupancy[*space];
    }
    for (const auto& group : groups_) {
        for (const auto& window : group) {
            const uint64_t space = *onlySpace(baseline_, window);
            if (occupancy[space] < capacity_) {
                kept_.insert(window);
                ++occupancy[space];
            }
        }
    }
    for (const auto& group : groups_) {
        for (const auto& window : group) {
            if (kept_.count(window)) continue;
            const uint64_t home = *onlySpace(baseline_, window);
            const auto free = std::find_if(desktops.begin(), desktops.end(),
                                           [&](uint64_t id) { return id != home && occupancy[id] < capacity_; });
            if (free == desktops.end()) continue;
            destinations_[window] = *free;
            ++occupancy[*free];
        }
    }
    requiresCreateAtAdmission_ = kept_.size() + destinations_.size() < local.size();
}

std::optional<Command> Planner::next(const Snapshot& snapshot, const Authority& authority) {
    requireCurrent(authority);
    Failure::require(!pending_, Case::unresolved);
    Failure::require(snapshot == expected_, Case::changed);
    const auto windows = remaining();
    std::optional<Command> command;
    if (!useExisting_ && ownedSpaces_.size() < groups_.size()) {
        command = Command::create(display_);
    } else {
        const auto placed = std::find_if(windows.begin(), windows.end(), [&](const Window& w) { return destinations_.count(w) != 0; });
        if (placed != windows.end()) {
            command = Command::move(*placed, *onlySpace(baseline_, *placed), destinations_.at(*placed));
        } else if (!windows.empty()) {
            command = Command::create(display_);
        }
    }
    pending_ = command;
    return command;
}

void Planner::reconcile(const Snapshot& snapshot, const Authority& authority,
                        const std::optional<ProspectiveCreateEvidence>& prospectiveCreate) {
    requireCurrent(authority);
    Failure::require(pending_.has_value(), Case::invalidReceipt);
    if (pending_->isMove()) {
        reconcileMove(snapshot);
    } else {
        reconcileCreate(snapshot, prospectiveCreate);
    }
    expected_ = snapshot;
    pending_.reset();
}

void Planner::reconcileMove(const Snapshot& snapshot) {
    const Command& move = *pending_;
    Failure::require(expected_.movedExactly(snapshot, move.window, move.from, move.to), Case::changed);
    ownedMoves_.push_back(move);
    moved_.insert(move.window);
}

void Planner::reconcileCreate(const Snapshot& snapshot, const std::optional<ProspectiveCreateEvidence>& prospectiveCreate) {
    const uint32_t display = pending_->display;
    if (prospectiveCreate) {
        const auto& evidence = *prospectiveCreate;
        Failure::require(evidence.before == expected_, Case::changed);
        const auto& host = evidence.qualification;
        const auto sticky = evidence.validate(host.osBuild, host.nativeSourceSHA256);
        const ProspectiveStickyClassification classification{evidence.controlled, sticky, true, host.digest()};
        classification.prove(display, evidence.before, snapshot);
    }
    const auto added = expected_.addedDesktop(snapshot, display);
    Failure::require(added && (prospectiveCreate || snapshot.membership == expected_.membership), Case::changed);
    ownedSpaces_.push_back(added->id);
    int assigned = 0;
    for (const auto& window : remaining()) {
        if (assigned == capacity_) break;
        if (destinations_.count(window)) continue;
        destinations_[window] = added->id;
        ++assigned;
    }
}

void Planner::acceptConfirmedSelectionOrder(const Snapshot& snapshot, const Authority& authority) {
    requireCurrent(authority);
    Failure::require(!pending_ || pending_->isMove(), Case::unresolved);
    Failure::require(DesktopSelectionIdentity::unchangedContents(expected_, snapshot), Case::changed);
    expected_ = snapshot;
}

std::vector<Command> Planner::restoration(const Snapshot& snapshot, bool localStopAuthorized) const {
    Failure::require(localStopAuthorized, Case::cancelled);
    Failure::require(!pending_, Case::unresolved);
    std::vector<Command> moves;
    for (auto move = ownedMoves_.rbegin(); move != ownedMoves_.rend(); ++move) {
        if (onExactly(snapshot, move->window, move->to) && isDesktop(snapshot, move->from) && isDesktop(snapshot, move->to)) {
            moves.push_back(Command::move(move->window, move->to, move->from));
        }
    }
    return moves;
}

void Planner::requireCurrent(const Authority& authority) const {
    Failure::require(authority.leaseValid && authority.generation == generation_ && authority.inputEpoch == inputEpoch_,
                     Case::cancelled);
}

std::vector<Window> Planner::remaining() const {
    std::vector<Window> windows;
    for (const auto& group : groups_) {
        for (const auto& window : group) {
            if (!moved_.count(window) && !kept_.count(window)) windows.push_back(window);
        }
    }
    return windows;
}

bool Planner::isDesktop(const Snapshot& snapshot, uint64_t id) const {
    return std::any_of(snapshot.spaces.begin(), snapshot.spaces.end(),
                       [&](const Space& space) { return space.id == id && space.ordinary && space.display == display_; });
}

}  // namespace vantoro
