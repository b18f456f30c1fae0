#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Case = JournalError::Case;
using Failure = NativeSpaceFailure::Case;

constexpr std::chrono::milliseconds kEffectCheckPause{1};

bool isSpaceOf(const std::vector<Space>& spaces, uint64_t id, uint32_t display) {
    return std::any_of(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == id && space.display == display; });
}

// `current` read as the display's current Space, which must be one of
// `reading`'s Spaces of that display.
uint64_t originOf(uint64_t current, uint32_t display, const Snapshot& reading) {
    JournalError::require(current != 0 && isSpaceOf(reading.spaces, current, display), Case::invalidProof);
    return current;
}

uint64_t currentOf(DesktopVisitAdapter& adapter, uint32_t display, const Snapshot& reading) {
    return originOf(adapter.current(display), display, reading);
}

bool aloneOn(const Snapshot& reading, const Window& window, uint64_t space) {
    const auto found = reading.membership.find(window);
    return found != reading.membership.end() && found->second == std::set<uint64_t>{space};
}

}  // namespace

RestoreDesktopVisit::RestoreDesktopVisit(std::shared_ptr<DesktopVisitAdapter> adapter, const std::filesystem::path& directory,
                                         uint32_t display, const std::string& filename, bool navigationOnly,
                                         RunRetirementCheck retirement, JournalCreation creation,
                                         DesktopVisitJournal::Checkpoint checkpoint)
    : RestoreDesktopVisit(adapter, directory, display, navigationOnly, readStart(*adapter, display, navigationOnly), filename,
                          std::move(retirement), creation, std::move(checkpoint)) {}

RestoreDesktopVisit::RestoreDesktopVisit(std::shared_ptr<DesktopVisitAdapter> adapter, const std::filesystem::path& directory,
                                         uint32_t display, Start start, const std::string& filename, bool navigationOnly,
                                         RunRetirementCheck retirement)
    : RestoreDesktopVisit(std::move(adapter), directory, display, navigationOnly, std::move(start), filename,
                          std::move(retirement), JournalCreation::atStart, {}) {}

RestoreDesktopVisit::RestoreDesktopVisit(std::shared_ptr<DesktopVisitAdapter> adapter, const std::filesystem::path& directory,
                                         uint32_t display, bool navigationOnly, Start start, const std::string& filename,
                                         RunRetirementCheck retirement, JournalCreation creation,
                                         DesktopVisitJournal::Checkpoint checkpoint)
    : adapter_(std::move(adapter)),
      display_(display),
      navigationOnly_(navigationOnly),
      bounds_(navigationOnly ? std::nullopt : std::optional<Rect>(adapter_->bounds(display))),
      initial_(std::move(start.reading)),
      original_(originOf(start.current, display_, initial_)),
      lastOwned_(original_),
      returnOrigin_(original_),
      topology_(initial_.spaces),
      directory_(directory),
      filename_(filename),
      retirement_(std::move(retirement)),
      checkpoint_(std::move(checkpoint)) {
    if (creation == JournalCreation::atStart) writer();
}

RestoreDesktopVisit::Start RestoreDesktopVisit::readStart(DesktopVisitAdapter& adapter, uint32_t display, bool navigationOnly) {
    Snapshot reading = navigationOnly ? adapter.selectionSnapshot() : adapter.snapshot();
    const uint64_t current = currentOf(adapter, display, reading);
    return Start{std::move(reading), current};
}

DesktopVisitJournal& RestoreDesktopVisit::writer() {
    if (!journal_) journal_.emplace(directory_, display_, original_, initial_, filename_, retirement_, checkpoint_);
    return *journal_;
}

const DesktopVisitJournal& RestoreDesktopVisit::journal() const {
    if (!journal_) throw std::logic_error("The visit journal is created at the first press.");
    return *journal_;
}

bool RestoreDesktopVisit::unknown() const {
    return journal_ && (journal_->poisoned() || journal_->hasUnknownVisit() || journal_->hasUnfinishedRestore());
}

Snapshot RestoreDesktopVisit::read(bool navigationOnly) {
    return navigationOnly ? adapter_->selectionSnapshot() : adapter_->snapshot();
}

void RestoreDesktopVisit::recordMode(bool navigationOnly) {
    navigationOnly_ = navigationOnly;
    bounds_.reset();
    if (!navigationOnly) bounds_ = adapter_->bounds(display_);
}

bool RestoreDesktopVisit::frameValid(const Valid& valid) {
    if (!valid()) return false;
    if (!bounds_) return true;
    try {
        return adapter_->bounds(display_) == *bounds_;
    } catch (const std::exception&) {
        return false;
    }
}

void RestoreDesktopVisit::requireSelectable(const Valid& valid, const platform::CancellationToken& cancellation) const {
    JournalError::require(!unknown() && valid() && !cancellation.isCancelled(), Case::unresolved);
}

QCoro::Task<Snapshot> RestoreDesktopVisit::select(uint64_t target, bool navigationOnly, Valid valid,
                                                  platform::CancellationToken cancellation) {
    requireSelectable(valid, cancellation);
    const Snapshot before = read(navigationOnly);
    requireSelectable(valid, cancellation);
    if (!DesktopSelectionIdentity::sameDescriptors(topology_, before.spaces) || adapter_->current(display_) != lastOwned_) {
        throw NativeSpaceFailure(Failure::identityChanged);
    }
    if (target == lastOwned_) co_return before;
    JournalError::require(isSpaceOf(topology_, target, display_), Case::invalidProof);
    // Created before the overview may open: from then on only the journal
    // records that Mission Control may be showing.
    DesktopVisitJournal& journal = writer();

    std::optional<platform::Uuid> visit;
    const auto beforePress = [this, target, &visit, &journal](uint64_t origin) {
        if (origin != lastOwned_) throw NativeSpaceFailure(Failure::identityChanged);
        visit = journal.recordUnknownVisit(origin, target);
    };
    auto press = adapter_->select(target, display_, valid, beforePress, cancellation);
    co_await press;
    // A selection that returned without pressing found the target current
    // already: something else moved the display.
    if (!visit) throw NativeSpaceFailure(Failure::identityChanged);

    const Snapshot after = read(navigationOnly);
    if (!valid() || cancellation.isCancelled() || !DesktopSelectionIdentity::unchangedContents(before, after) ||
        adapter_->current(display_) != target) {
        throw NativeSpaceFailure(Failure::unknown);
    }
    journal.confirmVisit(*visit, after.spaces);
    lastOwned_ = target;
    co_return after;
}

void RestoreDesktopVisit::beginPhase(std::optional<uint64_t> returnTo, bool navigationOnly, const Valid& valid,
                                     const platform::CancellationToken& cancellation) {
    requireSelectable(valid, cancellation);
    recordMode(navigationOnly);
    returnOrigin_ = returnTo ? *returnTo : adapter_->current(display_);
}

void RestoreDesktopVisit::resumeFromCurrent(const Valid& valid, const platform::CancellationToken& cancellation) {
    requireSelectable(valid, cancellation);
    const uint64_t current = adapter_->current(display_);
    JournalError::require(current != 0 && isSpaceOf(topology_, current, display_), Case::unresolved);
    lastOwned_ = current;
    returnOrigin_ = current;
}

void RestoreDesktopVisit::continueWith(const Snapshot& reading, const Valid& valid, const platform::CancellationToken& cancellation) {
    requireSelectable(valid, cancellation);
    JournalError::require(!writer().ledger().continuations, Case::unresolved);
    const uint64_t current = currentOf(*adapter_, display_, reading);
    JournalError::require(isSpaceOf(reading.spaces, returnOrigin_, display_), Case::invalidProof);
    journal_->recordContinuation(reading);
    topology_ = reading.spaces;
    lastOwned_ = current;
}

QCoro::Task<void> RestoreDesktopVisit::runBeforeEffect(BeforeEffect beforeEffect, Valid valid, platform::CancellationToken cancellation) {
    const auto requireValid = [&] {
        if (!valid()) throw NativeSpaceFailure(Failure::cancelled);
    };
    requireValid();
    if (!beforeEffect) co_return;
    beforeEffect();
    try {
        auto pause = platform::Clock::current().pause(kEffectCheckPause, cancellation);
        co_await pause;
    } catch (const platform::CancellationError&) {
        throw NativeSpaceFailure(Failure::cancelled);
    }
    requireValid();
    beforeEffect();
    requireValid();
}

QCoro::Task<Snapshot> RestoreDesktopVisit::selectForFrame(uint64_t space, BeforeEffect beforeEffect, Valid valid,
                                                          platform::CancellationToken cancellation) {
    Valid checked = [this, valid] { return frameValid(valid); };
    auto gate = runBeforeEffect(std::move(beforeEffect), checked, cancellation);
    co_await gate;
    auto selection = select(space, navigationOnly_, checked, cancellation);
    Snapshot there = co_await selection;
    if (!navigationOnly_) co_return there;
    // A navigation-only reading binds no window, and accessibility lists only
    // the windows of the current Space: the frames read and written here need
    // the windows of the Space just selected bound, by a full reading of the
    // same desktop.
    Snapshot bound = adapter_->snapshot();
    if (!DesktopSelectionIdentity::unchangedContents(there, bound)) throw NativeSpaceFailure(Failure::identityChanged);
    co_return bound;
}

void RestoreDesktopVisit::requirePreflight(const FrameIntent& intent, const Snapshot& observed, const Valid& valid,
                                           const platform::CancellationToken& cancellation) {
    JournalError::require(!cancellation.isCancelled() && frameValid(valid), Case::invalidProof);
    JournalError::require(intent.phase == IntentPhase::confirmed && !intent.restored && intent.applied.has_value(), Case::invalidProof);
    JournalError::require(aloneOn(observed, intent.window, intent.space), Case::invalidProof);
    Rect current;
    try {
        current = adapter_->frame(intent.window);
    } catch (const std::exception&) {
        throw JournalError(Case::invalidProof);
    }
    JournalError::require(intent.applied->matches(current), Case::invalidProof);
}

QCoro::Task<void> RestoreDesktopVisit::preflightFrames(std::vector<FrameIntent> intents, BeforeEffect beforeEffect, Valid valid,
                                                       platform::CancellationToken cancellation) {
    JournalError::require(intents.size() <= kMaxFrames, Case::invalidProof);
    std::set<platform::Uuid> ids;
    std::map<uint64_t, std::vector<const FrameIntent*>> bySpace;
    for (const auto& intent : intents) {
        JournalError::require(ids.insert(intent.id).second, Case::invalidProof);
        bySpace[intent.space].push_back(&intent);
    }
    for (const auto& [space, onSpace] : bySpace) {
        auto selection = selectForFrame(space, beforeEffect, valid, cancellation);
        const Snapshot observed = co_await selection;
        for (const FrameIntent* intent : onSpace) requirePreflight(*intent, observed, valid, cancellation);
    }
}

QCoro::Task<RestoreDesktopVisit::ObservedFrames> RestoreDesktopVisit::observeFrames(std::vector<Window> windows, BeforeEffect beforeEffect,
                                                                                    Valid valid,
                                                                                    platform::CancellationToken cancellation) {
    JournalError::require(windows.size() <= kMaxFrames, Case::invalidProof);
    Snapshot observed = read(navigationOnly_);
    std::map<uint64_t, std::vector<Window>> bySpace;
    for (const auto& window : windows) {
        const auto found = observed.membership.find(window);
        const bool onOneSpaceHere = found != observed.membership.end() && found->second.size() == 1 &&
                                    isSpaceOf(topology_, *found->second.begin(), display_);
        JournalError::require(onOneSpaceHere, Case::invalidProof);
        auto& onSpace = bySpace[*found->second.begin()];
        JournalError::require(std::find(onSpace.begin(), onSpace.end(), window) == onSpace.end(), Case::invalidProof);
        onSpace.push_back(window);
    }
    std::map<Window, FrameBox> frames;
    for (const auto& [space, onSpace] : bySpace) {
        auto selection = selectForFrame(space, beforeEffect, valid, cancellation);
        observed = co_await selection;
        for (const auto& window : onSpace) {
            if (!aloneOn(observed, window, space)) throw NativeSpaceFailure(Failure::identityChanged);
            frames[window] = FrameBox::from(adapter_->frame(window));
        }
    }
    co_return ObservedFrames{std::move(observed), std::move(frames)};
}

void RestoreDesktopVisit::beginFrameRestore(const platform::Uuid& id) {
    JournalError::require(!unknown() && writer().ledger().frameRestores.count(id) == 0, Case::unresolved);
    journal_->beginRestore(id);
}

void RestoreDesktopVisit::finishFrameRestore(const platform::Uuid& id) {
    JournalError::require(journal_.has_value(), Case::invalidProof);
    journal_->finishRestore(id);
}

void RestoreDesktopVisit::requireConfirmedCreate(const Intent& intent, const DurableJournal& journal, const Valid& valid) {
    JournalError::require(!unknown() && valid(), Case::invalidProof);
    const auto stored = journal.intents();
    const auto found = std::find_if(stored.begin(), stored.end(), [&](const Intent& candidate) { return candidate.id == intent.id; });
    JournalError::require(found != stored.end() && *found == intent, Case::invalidProof);
    JournalError::require(intent.phase == IntentPhase::confirmed && intent.command.isCreate() && !intent.reverseOf && intent.after,
                          Case::invalidProof);
    JournalError::require(intent.before.spaces == topology_, Case::invalidProof);
    const Snapshot live = read(navigationOnly_);
    JournalError::require(live == *intent.after, Case::invalidProof);
    DurableJournal::prove(intent.command, intent.before, *intent.after, intent.prospectiveCreate);
}

void RestoreDesktopVisit::acceptConfirmedCreate(const Intent& intent, const DurableJournal& journal, const Valid& valid) {
    try {
        requireConfirmedCreate(intent, journal, valid);
    } catch (const std::exception&) {
        throw JournalError(Case::invalidProof);
    }
    topology_ = intent.after->spaces;
}

}  // namespace vantoro
