#include "native/SpacesRuntime/journal/LocalUnknownReverseInspection.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::LocalUnknownReverseInspection {
namespace {

void require(bool condition) {
    if (!condition) throw JournalError(JournalError::Case::invalidProof);
}

const Intent* firstWithID(const std::vector<Intent>& intents, const platform::Uuid& id) {
    const auto found = std::find_if(intents.begin(), intents.end(), [&](const Intent& intent) { return intent.id == id; });
    return found == intents.end() ? nullptr : &*found;
}

// The display both Spaces of a forward move lie on, as ordinary Spaces.
uint32_t ordinaryDisplay(const std::vector<Space>& spaces, uint64_t from, uint64_t to) {
    auto firstOrdinary = [&](uint64_t id) {
        return std::find_if(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == id && space.ordinary; });
    };
    const auto source = firstOrdinary(from);
    const auto target = firstOrdinary(to);
    require(source != spaces.end() && target != spaces.end() && source->display == target->display);
    return source->display;
}

void requireObservedOrdinary(const std::vector<Space>& spaces, uint64_t id, uint32_t display) {
    const auto found = std::find_if(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == id; });
    require(found != spaces.end() && found->ordinary && found->display == display);
}

std::string absentReason(const Membership& observed, uint32_t number) {
    const bool sameNumber =
        std::any_of(observed.begin(), observed.end(), [&](const auto& entry) { return entry.first.id == number; });
    return sameNumber ? "identity-changed" : "identity-absent";
}

}  // namespace

LocalUnknownReverseReview inspect(const platform::Uuid& selected, const std::vector<Intent>& intents,
                                                             const std::vector<FrameIntent>& frames, const std::string& source,
                                                             const RawSpaceObservation& observation,
                                                             const LocalSpaceAuthority& local) {
    require(frames.empty());
    require(source.size() <= LocalUnknownReverseReview::kSourceLimit && observation.twoCompletePasses);
    const Intent* unknown = firstWithID(intents, selected);
    require(unknown && unknown->phase == IntentPhase::effectUnknown && unknown->reverseOf);
    const Intent* forward = firstWithID(intents, *unknown->reverseOf);
    require(forward && forward->phase == IntentPhase::confirmed && !forward->reverseOf && forward->relinquished != true);
    const Command& back = unknown->command;
    const Command& out = forward->command;
    require(back.isMove() && out.isMove() && back.window == out.window && back.from == out.to && back.to == out.from);
    require(std::count_if(intents.begin(), intents.end(),
                          [](const Intent& intent) { return intent.phase == IntentPhase::effectUnknown; }) == 1);
    for (const auto& intent : intents) {
        require(!intent.compatLease && !intent.localReverseReview && intent.phase != IntentPhase::prepared);
    }
    require(!unknown->after);
    const Membership observed = observation.validated();

    LocalUnknownReverseReview review;
    std::set<Window> moved;
    for (const auto& intent : intents) {
        if (&intent == unknown) continue;
        const Command& command = intent.command;
        if (command.isCreate()) {
            require(intent.phase == IntentPhase::cancelled);
            continue;
        }
        require(intent.phase == IntentPhase::confirmed && !intent.reverseOf && intent.relinquished != true);
        require(moved.insert(command.window).second && moved.size() <= LocalUnknownReverseReview::kMaxFreshMoves);
        const uint32_t display = ordinaryDisplay(intent.before.spaces, command.from, command.to);
        requireObservedOrdinary(observation.spaces, command.from, display);
        requireObservedOrdinary(observation.spaces, command.to, display);
        const auto found = observed.find(command.window);
        if (found == observed.end()) {
            review.skipped[command.window.id] = absentReason(observed, command.window.id);
        } else if (found->second == std::set<uint64_t>{command.to}) {
            review.freshMoves.push_back(FreshLocalRestoreMove{command.window, command.to, command.from});
        } else if (found->second == std::set<uint64_t>{command.from}) {
            review.skipped[command.window.id] = "already-original";
        } else {
            review.skipped[command.window.id] = "membership-changed";
        }
    }
    if (review.freshMoves.size() > LocalUnknownReverseReview::kMaxFreshMoves) throw JournalError(JournalError::Case::bound);
    std::stable_sort(review.freshMoves.begin(), review.freshMoves.end(),
                     [](const FreshLocalRestoreMove& a, const FreshLocalRestoreMove& b) { return a.window.id < b.window.id; });
    review.version = 1;
    review.selected = selected;
    review.sourceJournal = source;
    review.sourceSHA256 = platform::Sha256::hex(source);
    review.observation = observation;
    review.local = local;
    return review;
}

}  // namespace vantoro::LocalUnknownReverseInspection
