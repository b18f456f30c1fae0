#include "native/SpacesRuntime/fit/AllDesktopVisit.h"

#include <algorithm>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/fit/DesktopFitFailure.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/operations/EffectGate.h"
#include "native/SpacesRuntime/operations/FrameSettling.h"
#include "native/SpacesRuntime/operations/NativeSpaceTilePlan.h"
#include "native/SpacesRuntime/operations/PhaseBudget.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/Clock.h"
#include "platform/types/ExceptionDescription.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;
using Failure = NativeSpaceFailure::Case;

// Marks an operation running from its start to its every exit.
class RunningMark {
public:
    explicit RunningMark(bool& running) : running_(running) { running_ = true; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
    ~RunningMark() { running_ = false; }

private:
    bool& running_;
};

bool isOrdinaryDesktopOf(const std::vector<Space>& spaces, uint64_t id, uint32_t display) {
    return std::any_of(spaces.begin(), spaces.end(),
                       [&](const Space& space) { return space.id == id && space.display == display && space.ordinary; });
}

bool aloneOn(const Snapshot& reading, const Window& window, uint64_t space) {
    const auto found = reading.membership.find(window);
    return found != reading.membership.end() && found->second == std::set<uint64_t>{space};
}

bool settled(const FrameIntent& frame) { return frame.restored || frame.phase == IntentPhase::confirmed; }

std::string describe(const std::exception_ptr& failure) {
    return platform::exceptionDescription(failure, "An error without a description.");
}

// The controlled windows of `reading` by the one ordinary desktop of `display`
// in `spaces` each is alone on, in window number order (the order of Window).
std::map<uint64_t, std::vector<Window>> placementsOn(const Snapshot& reading, const std::set<Window>& controlled,
                                                     const std::vector<Space>& spaces, uint32_t display) {
    std::map<uint64_t, std::vector<Window>> bySpace;
    for (const Window& window : controlled) {
        const auto found = reading.membership.find(window);
        const bool alone = found != reading.membership.end() && found->second.size() == 1 &&
                           isOrdinaryDesktopOf(spaces, *found->second.begin(), display);
        if (!alone) throw NativeSpaceFailure(Failure::identityChanged);
        bySpace[*found->second.begin()].push_back(window);
    }
    return bySpace;
}

}  // namespace

AllDesktopVisit::AllDesktopVisit(std::shared_ptr<DesktopVisitAdapter> adapter, DurableJournal& frameJournal,
                                 const std::filesystem::path& directory, uint32_t display, std::set<Window> controlled,
                                 AuthorityRead authority, platform::CancellationToken cancellation)
    : adapter_(std::move(adapter)),
      frameJournal_(frameJournal),
      directory_(directory),
      display_(display),
      controlled_(std::move(controlled)),
      cancellation_(std::move(cancellation)),
      passGate_{authority(), authority, 0} {
    JournalError::require(!controlled_.empty() && controlled_.size() <= kMaxControlled, Case::invalidProof);
    if (!passGate_.initial.leaseValid) throw NativeSpaceFailure(Failure::cancelled);
    RestoreDesktopVisit::Start start{adapter_->snapshot(), adapter_->current(display_)};
    placementsOn(start.reading, controlled_, start.reading.spaces, display_);
    JournalError::require(!frameJournal_.recovered() && !frameJournal_.poisoned() && !frameJournal_.reviewedTerminal(),
                          Case::recoveryOnly);
    const auto frames = frameJournal_.frameIntents();
    JournalError::require(
        std::all_of(frames.begin(), frames.end(),
                    [&](const FrameIntent& frame) { return settled(frame) || !controlled_.count(frame.window); }),
        Case::unresolved);
    // The journal file exists only for a visit that passed its checks, so a
    // refused one leaves the name free for the next attempt; it records the
    // very reading checked, so nothing is left to compare once it exists.
    navigator_ = std::make_unique<RestoreDesktopVisit>(adapter_, directory_, display_, std::move(start),
                                                       DesktopVisitJournal::kVisits, false, RunRetirementReceipts::check());
}

const char* AllDesktopVisit::nameOf(Operation operation) {
    switch (operation) {
        case Operation::tile: return "tile";
        case Operation::refit: return "refit";
        case Operation::continuation: return "continuation";
    }
    return "";
}

bool AllDesktopVisit::passes(const Gate& gate) const {
    return EffectGate::passes(cancellation_, gate.deadline, gate.initial, gate.read);
}

RestoreDesktopVisit::Valid AllDesktopVisit::validUnder(const Gate& gate) const {
    return [this, &gate] { return passes(gate); };
}

size_t AllDesktopVisit::ordinaryDesktops() const {
    const auto& spaces = navigator_->topology();
    return static_cast<size_t>(std::count_if(spaces.begin(), spaces.end(),
                                             [&](const Space& space) { return space.display == display_ && space.ordinary; }));
}

void AllDesktopVisit::startBudget() {
    passGate_.deadline =
        platform::Clock::current().uptimeSeconds() + PhaseBudget::seconds(ordinaryDesktops(), controlled_.size());
}

std::map<uint64_t, std::vector<Window>> AllDesktopVisit::placements(const Snapshot& reading) const {
    return placementsOn(reading, controlled_, navigator_->topology(), display_);
}

bool AllDesktopVisit::runFramesSettled() const {
    const auto frames = frameJournal_.frameIntents();
    return std::all_of(frames.begin(), frames.end(), settled);
}

std::vector<FrameIntent> AllDesktopVisit::unrestoredFrames() const {
    std::vector<FrameIntent> own;
    for (const FrameIntent& frame : frameJournal_.frameIntents()) {
        if (frames_.count(frame.id) && !frame.restored) own.push_back(frame);
    }
    return own;
}

// --- Tiling passes ---

QCoro::Task<void> AllDesktopVisit::tile() {
    JournalError::require(stage_ == Stage::created && !running_, Case::unresolved);
    auto run = runPass(Operation::tile);
    co_await run;
}

QCoro::Task<void> AllDesktopVisit::refit(AuthorityRead authority, platform::CancellationToken cancellation) {
    JournalError::require(stage_ == Stage::started && !running_ && !navigator_->unknown() && runFramesSettled(),
                          Case::unresolved);
    cancellation_ = std::move(cancellation);
    const Authority adopted = authority();
    if (!adopted.leaseValid) throw NativeSpaceFailure(Failure::cancelled);
    passGate_ = Gate{adopted, std::move(authority), 0};
    auto run = runPass(Operation::refit);
    co_await run;
}

QCoro::Task<void> AllDesktopVisit::continueAfterSingletonAllocation(AuthorityRead authority,
                                                                   platform::CancellationToken cancellation) {
    JournalError::require(stage_ == Stage::closed && singletons_ && !running_ && !navigator_->journal().ledger().continuations &&
                              !navigator_->unknown() && runFramesSettled(),
                          Case::unresolved);
    const Authority now = authority();
    JournalError::require(
        now.generation == passGate_.initial.generation && now.inputEpoch == passGate_.initial.inputEpoch && now.leaseValid,
        Case::unresolved);
    passGate_.read = std::move(authority);
    cancellation_ = std::move(cancellation);
    auto run = runPass(Operation::continuation);
    co_await run;
}

QCoro::Task<void> AllDesktopVisit::runPass(Operation operation) {
    RunningMark running(running_);
    SpaceWriterLock lock;
    lock.acquire(directory_, false);
    startBudget();
    std::exception_ptr failure;
    try {
        auto body = pass(operation);
        co_await body;
        co_return;
    } catch (const DesktopSingletonRequirement&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    recordFailure(operation, failure);
    std::rethrow_exception(failure);
}

QCoro::Task<void> AllDesktopVisit::pass(Operation operation) {
    const auto valid = validUnder(passGate_);
    if (!valid()) throw NativeSpaceFailure(Failure::cancelled);
    if (operation == Operation::refit) navigator_->resumeFromCurrent(valid, cancellation_);
    if (operation == Operation::continuation) {
        navigator_->continueWith(adapter_->snapshot(), valid, cancellation_);
        singletons_.reset();
        restoredGeometry_.clear();
        startBudget();  // over the desktops the allocation added
    }
    stage_ = Stage::started;
    const Snapshot reading = adapter_->snapshot();
    if (!DesktopSelectionIdentity::sameDescriptors(navigator_->topology(), reading.spaces)) {
        throw NativeSpaceFailure(Failure::identityChanged);
    }
    const auto bySpace = placements(reading);
    const Rect bounds = adapter_->bounds(display_);
    std::set<Window> singletons;
    for (const auto& [space, windows] : bySpace) {
        auto selection = navigator_->selectForFrame(space, {}, valid, cancellation_);
        Snapshot there = co_await selection;
        auto tiling = tileDesktop(space, windows, std::move(there), bounds, singletons);
        co_await tiling;
    }
    auto back = navigator_->select(navigator_->returnOrigin(), false, valid, cancellation_);
    co_await back;
    if (singletons.empty()) co_return;
    // A continuation has had its desktops: a window that still does not fit
    // would only ask for the same allocation again.
    if (operation == Operation::continuation) throw NativeSpaceFailure(Failure::capacity);
    singletons_ = DesktopSingletonRequirement{singletons};
    throw *singletons_;
}

QCoro::Task<void> AllDesktopVisit::tileDesktop(uint64_t space, std::vector<Window> windows, Snapshot there, Rect bounds,
                                               std::set<Window>& singletons) {
    const size_t count = std::min(windows.size(), kTilesPerDesktop);
    for (size_t index = count; index < windows.size(); ++index) singletons.insert(windows[index]);
    for (size_t slot = 0; slot < count; ++slot) {
        const Window& window = windows[slot];
        if (!aloneOn(there, window, space)) throw NativeSpaceFailure(Failure::identityChanged);
        const Rect original = adapter_->frame(window);
        const Rect cell = NativeSpaceTilePlan::target(static_cast<int64_t>(slot), static_cast<int64_t>(count), bounds);
        const auto target = NativeSpaceTilePlan::constrainedTarget(original, cell, adapter_->frameCapabilities(window));
        if (!target) {
            // Alone on its desktop it keeps its frame: a desktop of its own
            // would give it no more room.
            if (count == kTilesPerDesktop) singletons.insert(window);
            continue;
        }
        if (FrameBox::from(original).matches(*target)) continue;
        auto write = writeFrame(window, space, original, *target);
        co_await write;
    }
}

QCoro::Task<void> AllDesktopVisit::writeFrame(Window window, uint64_t space, Rect original, Rect target) {
    const auto valid = validUnder(passGate_);
    const platform::Uuid id = frameJournal_.prepareFrame(window, space, original, target);
    frames_.insert(id);
    frameJournal_.markFrameUnknown(id);
    const auto onSpace = [this, valid, space] { return valid() && adapter_->current(display_) == space; };
    auto write = adapter_->setFrame(window, target, space, FrameBox::from(original), onSpace, cancellation_);
    co_await write;
    auto settling = settledFrame(window, space, valid);
    const Rect actual = co_await settling;
    frameJournal_.appliedFrame(id, actual);
    if (!FrameBox::from(actual).matches(target)) throw NativeSpaceFailure(Failure::capacity);
}

QCoro::Task<Rect> AllDesktopVisit::settledFrame(Window window, uint64_t space, RestoreDesktopVisit::Valid valid) {
    FrameSettling settling(adapter_->frame(window));
    while (!settling.settled()) {
        auto pause = adapter_->pause(cancellation_);
        co_await pause;
        if (!valid() || adapter_->current(display_) != space) throw NativeSpaceFailure(Failure::cancelled);
        settling.add(adapter_->frame(window));
    }
    co_return settling.last();
}

void AllDesktopVisit::recordFailure(Operation operation, const std::exception_ptr& failure) const {
    DesktopFitFailure record;
    record.operation = nameOf(operation);
    record.error = describe(failure);
    record.display = display_;
    record.original = navigator_->journal().ledger().original;
    try {
        record.current = adapter_->current(display_);
    } catch (const std::exception&) {
        record.current.reset();
    }
    record.visits = navigator_->journal().ledger().visits.size();
    record.selectionUnknown = navigator_->unknown();
    record.frames = frames_.size();
    try {
        record.write(directory_);
    } catch (const std::exception&) {
        // The pass's own error is what the caller must see; a file already
        // there keeps the run's first failure, and the run's hold comes from
        // its journals, never from this record.
    }
}

// --- Restore ---

QCoro::Task<void> AllDesktopVisit::restore(LocalAuthorityRead localAuthority, Ownership ownership, RestoreLock lock,
                                           platform::CancellationToken cancellation) {
    JournalError::require(!running_ && stage_ != Stage::closed && !navigator_->unknown(), Case::unresolved);
    cancellation_ = std::move(cancellation);
    std::vector<FrameIntent> intents = unrestoredFrames();
    JournalError::require(std::all_of(intents.begin(), intents.end(), settled), Case::unresolved);
    const auto read = [localAuthority] { return LocalSpaceAuthority::authorityOf(localAuthority()); };
    const Gate gate{read(), read,
                    platform::Clock::current().uptimeSeconds() + PhaseBudget::seconds(ordinaryDesktops(), intents.size())};
    if (!gate.initial.leaseValid) throw NativeSpaceFailure(Failure::cancelled);
    RunningMark running(running_);
    SpaceWriterLock writerLock;
    if (lock == RestoreLock::takeOwn) writerLock.acquire(directory_, false);
    const auto valid = validUnder(gate);
    navigator_->resumeFromCurrent(valid, cancellation_);
    if (ownership == Ownership::exact) {
        auto preflight = navigator_->preflightFrames(intents, {}, valid, cancellation_);
        co_await preflight;
    }
    std::map<Window, Rect> restored;
    auto frames = restoreFrames(std::move(intents), ownership, valid, restored);
    co_await frames;
    auto back = navigator_->select(navigator_->journal().ledger().original, false, valid, cancellation_);
    co_await back;
    restoredGeometry_ = std::move(restored);
    stage_ = Stage::closed;
}

QCoro::Task<void> AllDesktopVisit::restoreFrames(std::vector<FrameIntent> intents, Ownership ownership,
                                                 RestoreDesktopVisit::Valid valid, std::map<Window, Rect>& restored) {
    std::map<uint64_t, std::vector<FrameIntent>> bySpace;
    for (FrameIntent& intent : intents) bySpace[intent.space].push_back(std::move(intent));
    // Highest Space first: the preflight ends there, so the first restore needs no press.
    for (auto entry = bySpace.rbegin(); entry != bySpace.rend(); ++entry) {
        auto selection = navigator_->selectForFrame(entry->first, {}, valid, cancellation_);
        const Snapshot there = co_await selection;
        for (const FrameIntent& intent : entry->second) {
            const std::optional<Rect> current = frameAsLeft(intent, there, ownership);
            if (!current) continue;
            auto frame = restoreFrame(intent, *current, valid, restored);
            co_await frame;
        }
    }
}

std::optional<Rect> AllDesktopVisit::frameAsLeft(const FrameIntent& intent, const Snapshot& there, Ownership ownership) {
    std::optional<Rect> current;
    if (aloneOn(there, intent.window, intent.space) && intent.applied) {
        try {
            current = adapter_->frame(intent.window);
        } catch (const NativeSpaceFailure&) {
            current.reset();  // closed or no longer readable: nothing of ours to put back
        }
    }
    if (current && !intent.applied->matches(*current)) current.reset();
    JournalError::require(current || ownership == Ownership::tolerant, Case::invalidProof);
    return current;
}

QCoro::Task<void> AllDesktopVisit::restoreFrame(FrameIntent intent, Rect current, RestoreDesktopVisit::Valid valid,
                                                std::map<Window, Rect>& restored) {
    navigator_->beginFrameRestore(intent.id);
    const Rect original = intent.original.rect();
    const auto onSpace = [this, valid, space = intent.space] { return valid() && adapter_->current(display_) == space; };
    // The write starts from the frame just found: an app may have snapped
    // the tiled frame by a point or two since, which still counts as ours.
    auto write = adapter_->setFrame(intent.window, original, intent.space, FrameBox::from(current), onSpace, cancellation_);
    co_await write;
    auto settling = settledFrame(intent.window, intent.space, valid);
    const Rect actual = co_await settling;
    if (!intent.original.matches(actual)) throw NativeSpaceFailure(Failure::unknown);
    frameJournal_.restoredFrame(intent.id);
    navigator_->finishFrameRestore(intent.id);
    restored[intent.window] = original;
}

}  // namespace vantoro
