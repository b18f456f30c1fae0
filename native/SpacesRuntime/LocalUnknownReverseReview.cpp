#include "native/SpacesRuntime/LocalUnknownReverseReview.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/DecodingError.h"
#include "native/SpacesRuntime/Intent.h"
#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/Sha256Text.h"

namespace vantoro {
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

LocalUnknownReverseReview LocalUnknownReverseReview::inspect(const platform::Uuid& selected, const std::vector<Intent>& intents,
                                                             const std::vector<FrameIntent>& frames, const std::string& source,
                                                             const RawSpaceObservation& observation,
                                                             const LocalSpaceAuthority& local) {
    require(frames.empty());
    require(source.size() <= kSourceLimit && observation.twoCompletePasses);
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
        require(moved.insert(command.window).second && moved.size() <= kMaxFreshMoves);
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
    if (review.freshMoves.size() > kMaxFreshMoves) throw JournalError(JournalError::Case::bound);
    std::stable_sort(review.freshMoves.begin(), review.freshMoves.end(),
                     [](const FreshLocalRestoreMove& a, const FreshLocalRestoreMove& b) { return a.window.id < b.window.id; });
    review.version = 1;
    review.selected = selected;
    review.sourceJournal = source;
    review.sourceSHA256 = Sha256Text::of(source);
    review.observation = observation;
    review.local = local;
    return review;
}

JsonFields::OrderedJson LocalUnknownReverseReview::toJson() const {
    JsonFields::OrderedJson out;
    out["version"] = version;
    out["selected"] = JsonFields::uuidText(selected);
    out["sourceJournal"] = JsonFields::base64(sourceJournal);
    out["sourceSHA256"] = sourceSHA256;
    out["observation"] = observation.toJson();
    out["local"] = local.toJson();
    JsonFields::OrderedJson moves = JsonFields::OrderedJson::array();
    for (const auto& move : freshMoves) moves.push_back(move.toJson());
    out["freshMoves"] = std::move(moves);
    JsonFields::OrderedJson skips = JsonFields::OrderedJson::array();
    for (const auto& [number, reason] : skipped) {
        skips.push_back(number);
        skips.push_back(reason);
    }
    out["skipped"] = std::move(skips);
    return out;
}

LocalUnknownReverseReview LocalUnknownReverseReview::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    LocalUnknownReverseReview out;
    out.version = int64(required(json, "version"));
    out.selected = uuid(required(json, "selected"));
    out.sourceJournal = bytes(required(json, "sourceJournal"));
    out.sourceSHA256 = string(required(json, "sourceSHA256"));
    out.observation = RawSpaceObservation::fromJson(required(json, "observation"));
    out.local = LocalSpaceAuthority::fromJson(required(json, "local"));
    for (const auto& element : array(required(json, "freshMoves"), "freshMoves")) {
        out.freshMoves.push_back(FreshLocalRestoreMove::fromJson(element));
    }
    const auto& skips = array(required(json, "skipped"), "skipped");
    if (skips.size() % 2 != 0) throw DecodingError("skipped has an odd number of elements.");
    for (size_t index = 0; index < skips.size(); index += 2) out.skipped[uint32(skips[index])] = string(skips[index + 1]);
    return out;
}

}  // namespace vantoro
