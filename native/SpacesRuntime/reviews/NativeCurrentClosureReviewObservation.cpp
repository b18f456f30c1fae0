// The observation that proves a window closed or its process ended, its
// hashing form and its admissibility.
#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/SignalZeroSample.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"
#include "platform/types/AXError.h"

namespace vantoro::NativeCurrentClosureReview {
namespace {

using platform::AXUIElement;
namespace AXError = platform::AXError;
using OrderedJson = platform::JsonFields::OrderedJson;

constexpr double kMessagingTimeout = 0.15;
constexpr const char* kWindowNumberFunction = "_AXUIElementGetWindow";
constexpr size_t kMaximumListRows = 8192;
constexpr int32_t kNoSuchProcess = ESRCH;

bool loginWindowInFront(const std::optional<platform::FrontmostApplication>& front) {
    return front && front->bundleIdentifier == platform::FrontmostApplication::kLoginWindow;
}

bool identified(const Window& window) { return window.id != 0 && window.pid >= 1 && window.processEpoch != 0; }

bool gone(const ProcessSample& sample) { return sample.result == -1 && sample.error == kNoSuchProcess && sample.epoch == 0; }
bool alive(const ProcessSample& sample) { return sample.result == 0 && sample.error == 0 && sample.epoch != 0; }

template <typename Row>
std::vector<Row> byID(std::vector<Row> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    return rows;
}

template <typename Row>
OrderedJson rowsJson(const std::vector<Row>& rows) {
    OrderedJson list = OrderedJson::array();
    for (const Row& row : byID(rows)) list.push_back(row.toJson());
    return list;
}

template <typename Row>
bool distinctIDs(const std::vector<Row>& rows) {
    std::set<uint32_t> ids;
    for (const Row& row : rows) ids.insert(row.id);
    return ids.size() == rows.size();
}

void requireEndedLifetime(const Observation& observation) {
    const ProcessSample& before = observation.before;
    const bool reused = alive(before) && before.epoch != observation.window.processEpoch;
    requireProof(reused || gone(before));
    requireProof(observation.ax.empty() && observation.cgOwners.empty() && !observation.axComplete);
}

// Every accessibility window of the live owner is another window the window
// server lists in both passes and attributes to this same process.
void requireOtherWindowsOnly(const Observation& observation) {
    const Window& window = observation.window;
    const ProcessSample& before = observation.before;
    requireProof(before.result == 0 && before.error == 0 && before.epoch == window.processEpoch && observation.axComplete);
    requireProof(distinctIDs(observation.ax) && distinctIDs(observation.cgOwners) &&
                 observation.ax.size() == observation.cgOwners.size());
    const RawSpaceObservation& raw = observation.raw;
    for (const AXRow& row : observation.ax) {
        requireProof(row.id != 0 && row.id != window.id && row.idStatus == AXError::success && row.pid == window.pid);
        requireProof(row.roleStatus == AXError::success && row.role == "AXWindow");
        requireProof(raw.allWindowIDs.count(row.id) != 0 && raw.firstWindowIDs.count(row.id) != 0);
        const bool owned = std::any_of(observation.cgOwners.begin(), observation.cgOwners.end(), [&](const CGOwner& owner) {
            return owner.id == row.id && owner.pid == window.pid && owner.epoch == window.processEpoch;
        });
        requireProof(owned);
    }
}

// --- The live reads ---

platform::FrontmostApplication frontmost() {
    auto front = platform::FrontmostApplication::current();
    requireProof(front.has_value() && !loginWindowInFront(front));
    return std::move(*front);
}

// The kind `before` shows, refusing every inconsistent or failed sample.
Kind kindOf(const ProcessSample& before, const Window& window) {
    if (before.result != 0) {
        requireProof(gone(before));
        return Kind::processLifetimeEnded;
    }
    requireProof(before.error == 0);
    return before.epoch == window.processEpoch ? Kind::windowClosed : Kind::processLifetimeEnded;
}

// One element of the owner's accessibility window list.
AXRow readRow(const AXUIElement& element, int32_t owner) {
    platform::Accessibility::setMessagingTimeout(element, kMessagingTimeout);
    AXRow row;
    requireProof(platform::Accessibility::getPid(element, row.pid) == AXError::success && row.pid == owner);
    requireProof(platform::WindowServer::resolves(kWindowNumberFunction));
    row.idStatus = platform::WindowServer::axUIElementGetWindow(element, row.id);
    if (row.idStatus != AXError::success) row.id = 0;
    const auto role = platform::Accessibility::copyAttributeValue(element, "AXRole");
    row.roleStatus = role.status;
    const auto* text = role.status == AXError::success ? std::get_if<std::string>(&role.value) : nullptr;
    row.role = text ? *text : std::string();
    return row;
}

std::vector<AXRow> readRows(int32_t owner) {
    const AXUIElement application = platform::Accessibility::createApplication(owner);
    platform::Accessibility::setMessagingTimeout(application, kMessagingTimeout);
    const auto windows = platform::Accessibility::copyAttributeValue(application, "AXWindows");
    const auto* elements = windows.status == AXError::success ? std::get_if<std::vector<AXUIElement>>(&windows.value) : nullptr;
    requireProof(elements && elements->size() <= kMaximumRows);
    std::vector<AXRow> rows;
    for (const auto& element : *elements) rows.push_back(readRow(element, owner));
    return rows;
}

// The window server's owner of every accessibility row, from the full window
// list, whose numbers must be exactly those the raw reading numbered.
std::vector<CGOwner> ownersOf(const std::vector<AXRow>& rows, const RawSpaceObservation& raw) {
    const auto list = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    requireProof(list && list->is_array() && list->size() <= kMaximumListRows);
    requireProof(std::all_of(list->begin(), list->end(), [](const nlohmann::json& row) { return row.is_object(); }));
    std::set<uint32_t> numbers;
    for (const auto& entry : *list) {
        if (const auto number = platform::WindowInfo::number(entry)) numbers.insert(*number);
    }
    requireProof(numbers == raw.allWindowIDs);
    std::vector<CGOwner> owners;
    for (const AXRow& row : rows) {
        const auto listed = std::count_if(list->begin(), list->end(), [&](const nlohmann::json& entry) {
            return platform::WindowInfo::number(entry) == row.id;
        });
        requireProof(listed == 1);
        const auto entry = std::find_if(list->begin(), list->end(), [&](const nlohmann::json& candidate) {
            return platform::WindowInfo::number(candidate) == row.id;
        });
        const auto pid = platform::WindowInfo::ownerPid(*entry);
        requireProof(pid.has_value());
        owners.push_back(CGOwner{row.id, *pid, VTNativeSpaceBridge::processEpoch(*pid)});
    }
    return owners;
}

bool sameReading(const RawSpaceObservation& a, const RawSpaceObservation& b) {
    return a.spaces == b.spaces && a.windows == b.windows && a.allWindowIDs == b.allWindowIDs &&
           a.firstWindowIDs == b.firstWindowIDs && a.twoCompletePasses == b.twoCompletePasses;
}

}  // namespace

ProcessSample process(int32_t pid) {
    const platform::SignalZeroSample signal = platform::SignalZeroSample::of(pid);
    const ProcessSample sample{signal.result, signal.result == 0 ? 0 : signal.error, VTNativeSpaceBridge::processEpoch(pid)};
    requireProof(alive(sample) || gone(sample));
    return sample;
}

std::string observationHash(const Observation& observation) {
    OrderedJson pin;
    pin["window"] = observation.window.toJson();
    pin["kind"] = rawValue(observation.kind);
    pin["before"] = observation.before.toJson();
    pin["after"] = observation.after.toJson();
    pin["raw"] = NativeClosedFrameReview::rawPin(observation.raw);
    pin["axComplete"] = observation.axComplete;
    pin["ax"] = rowsJson(observation.ax);
    pin["cgOwners"] = rowsJson(observation.cgOwners);
    pin["display"] = observation.display;
    pin["current"] = observation.current;
    pin["frontPID"] = observation.frontPID;
    return ReceiptFiles::hash(ReceiptFiles::encode(pin));
}

void admissible(const Observation& observation) {
    const Window& window = observation.window;
    const RawSpaceObservation& raw = observation.raw;
    requireProof(identified(window));
    requireProof(observation.before == observation.after);
    requireProof(observation.current != 0 && observation.frontPID >= 1);
    requireProof(raw.twoCompletePasses);
    requireProof(raw.allWindowIDs.count(window.id) == 0 && raw.firstWindowIDs.count(window.id) == 0);
    requireProof(std::any_of(raw.spaces.begin(), raw.spaces.end(), [&](const Space& space) {
        return space.id == observation.current && space.display == observation.display && space.ordinary;
    }));
    requireProof(std::none_of(raw.windows.begin(), raw.windows.end(),
                              [&](const RawSpaceWindow& entry) { return entry.window == window; }));
    requireProof(observation.ax.size() <= kMaximumRows && observation.cgOwners.size() <= kMaximumRows);
    raw.validated();
    if (observation.kind == Kind::processLifetimeEnded) {
        requireEndedLifetime(observation);
    } else {
        requireOtherWindowsOnly(observation);
    }
}

Observation observe(const Window& window) {
    const platform::FrontmostApplication front = frontmost();
    requireProof(platform::Accessibility::isProcessTrusted());
    Observation observation;
    observation.window = window;
    observation.before = process(window.pid);
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    observation.raw = adapter.rawObservation({});
    observation.display = platform::DisplayServices::mainDisplayID();
    observation.current = VTNativeSpaceBridge::currentSpace(observation.display);
    observation.kind = kindOf(observation.before, window);
    if (observation.kind == Kind::windowClosed) {
        observation.ax = readRows(window.pid);
        observation.axComplete = true;
        observation.cgOwners = ownersOf(observation.ax, observation.raw);
    }
    observation.after = process(window.pid);
    observation.frontPID = front.pid.value_or(0);
    admissible(observation);

    requireProof(sameReading(adapter.rawObservation({}), observation.raw));
    requireProof(process(window.pid) == observation.after);
    requireProof(VTNativeSpaceBridge::currentSpace(observation.display) == observation.current);
    requireProof(!loginWindowInFront(platform::FrontmostApplication::current()));
    return observation;
}

void postDrainProof(const std::vector<Observation>& observations) {
    if (observations.empty()) return;
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    for (const Observation& recorded : observations) {
        requireProof(sameReading(adapter.rawObservation({}), recorded.raw));
        requireProof(process(recorded.window.pid) == recorded.after);
        requireProof(VTNativeSpaceBridge::currentSpace(recorded.display) == recorded.current);
        requireProof(platform::FrontmostApplication::current().has_value());
        requireProof(!loginWindowInFront(platform::FrontmostApplication::current()));
    }
}

}  // namespace vantoro::NativeCurrentClosureReview
