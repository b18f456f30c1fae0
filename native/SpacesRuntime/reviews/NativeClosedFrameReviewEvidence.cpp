// What a closed-frame review may name and what its recorded observation must
// prove, and the normal forms its observations are hashed in.
#include <algorithm>
#include <set>

#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/journal/JournalLedgerRules.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativeClosedFrameReview {
namespace {

constexpr int32_t kIllegalArgument = -25201;
constexpr int32_t kNoValue = -25212;

bool completeIdentity(const Window& window) { return window.id != 0 && window.pid >= 1 && window.processEpoch != 0; }

// A row of another Finder window that both passes of the raw observation saw
// for the same process.
bool isLiveWindowRow(const AXRow& row, const Observation& observation, const std::set<uint32_t>& earlier) {
    const auto& raw = observation.raw;
    const Window& closed = observation.window;
    return row.roleStatus == 0 && row.role == "AXWindow" && row.id != closed.id && !earlier.contains(row.id) &&
           raw.allWindowIDs.contains(row.id) && raw.firstWindowIDs.contains(row.id) &&
           std::any_of(raw.windows.begin(), raw.windows.end(), [&](const RawSpaceWindow& entry) {
               return entry.window.id == row.id && entry.window.pid == closed.pid && entry.window.processEpoch == closed.processEpoch;
           });
}

// The Finder's desktop: the one element without a window number.
bool isDesktopRow(const AXRow& row) {
    return row.id == 0 && row.idStatus == kIllegalArgument && row.roleStatus == 0 && row.role == "AXScrollArea" &&
           row.descriptionStatus == 0 && row.description == "desktop" && row.parentStatus == 0 && row.parentRole == "AXApplication" &&
           row.subroleStatus == kNoValue && row.subrole.empty();
}

void requireRows(const Observation& observation) {
    std::set<uint32_t> windowRows;
    bool desktopSeen = false;
    for (const auto& row : observation.ax) {
        if (row.idStatus == 0 && row.id != 0) {
            requireProof(isLiveWindowRow(row, observation, windowRows));
            windowRows.insert(row.id);
        } else {
            requireProof(!desktopSeen && isDesktopRow(row));
            desktopSeen = true;
        }
    }
}

}  // namespace

FrameIntent frame(const Ledger& source, const platform::Uuid& id) {
    const auto& frames = source.frameIntents();
    requireProof(JournalLedgerRules::uniqueIDs(frames));
    const auto found = std::find_if(frames.begin(), frames.end(), [&](const FrameIntent& intent) { return intent.id == id; });
    requireProof(found != frames.end());
    requireProof(found->phase == IntentPhase::confirmed && !found->restored && !found->moveRestoreOf &&
                 completeIdentity(found->window));
    return *found;
}

void admissible(const Observation& observation) {
    const auto& raw = observation.raw;
    requireProof(observation.bundle == kFinderBundle);
    requireProof(completeIdentity(observation.window));
    requireProof(observation.current != 0 && observation.frontPID >= 1);
    requireProof(std::any_of(raw.spaces.begin(), raw.spaces.end(),
                             [&](const Space& space) { return space.id == observation.current && space.ordinary; }));
    requireProof(raw.twoCompletePasses);
    requireProof(!raw.allWindowIDs.contains(observation.window.id) && !raw.firstWindowIDs.contains(observation.window.id));
    requireProof(!observation.ax.empty() && observation.ax.size() <= kMaximumRows);
    raw.validated();
    requireRows(observation);
}

std::string observationHash(const Observation& observation) {
    std::vector<AXRow> rows = observation.ax;
    std::stable_sort(rows.begin(), rows.end(), [](const AXRow& a, const AXRow& b) { return a.id < b.id; });
    platform::JsonFields::OrderedJson ax = platform::JsonFields::OrderedJson::array();
    for (const auto& row : rows) ax.push_back(row.toJson());
    platform::JsonFields::OrderedJson pin;
    pin["window"] = observation.window.toJson();
    pin["bundle"] = observation.bundle;
    pin["raw"] = rawPin(observation.raw);
    pin["ax"] = std::move(ax);
    pin["current"] = observation.current;
    pin["frontPID"] = observation.frontPID;
    return ReceiptFiles::hash(ReceiptFiles::encode(pin));
}

platform::JsonFields::OrderedJson windowPins(const std::vector<RawSpaceWindow>& windows) {
    std::vector<RawSpaceWindow> sorted = windows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const RawSpaceWindow& a, const RawSpaceWindow& b) { return a.window.id < b.window.id; });
    platform::JsonFields::OrderedJson pins = platform::JsonFields::OrderedJson::array();
    for (const auto& entry : sorted) {
        platform::JsonFields::OrderedJson pin;
        pin["window"] = entry.window.toJson();
        pin["membership"] = platform::JsonFields::array(entry.membership);
        pins.push_back(std::move(pin));
    }
    return pins;
}

platform::JsonFields::OrderedJson rawPin(const RawSpaceObservation& observation) {
    platform::JsonFields::OrderedJson pin;
    pin["spaces"] = Snapshot::spacesJson(observation.spaces);
    pin["windows"] = windowPins(observation.windows);
    pin["allWindowIDs"] = platform::JsonFields::array(observation.allWindowIDs);
    pin["firstWindowIDs"] = platform::JsonFields::array(observation.firstWindowIDs);
    pin["twoCompletePasses"] = observation.twoCompletePasses;
    return pin;
}

}  // namespace vantoro::NativeClosedFrameReview
