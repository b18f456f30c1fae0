#include <algorithm>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/retirements/NativeCensusReturnRetirement.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/RunningApplication.h"

namespace vantoro::NativeCensusReturnRetirement {
namespace {

// Room for one display more than the one allowed, so a second shows in the count.
constexpr uint32_t kDisplayRoom = 2;

// The one baseline window that was alone on the original Space.
Window sourceWindow(const DesktopVisitLedger& ledger) {
    const std::set<uint64_t> original{ledger.original};
    const Window* found = nullptr;
    size_t count = 0;
    for (const auto& [window, spaces] : ledger.baseline.membership) {
        if (spaces != original) continue;
        found = &window;
        ++count;
    }
    requireProof(count == 1);
    return *found;
}

// The windows of `from` that `other` lacks, by window number (stable).
std::vector<Window> missingByWindowNumber(const Membership& from, const Membership& other) {
    std::vector<Window> missing;
    for (const auto& [window, spaces] : from) {
        if (!other.count(window)) missing.push_back(window);
    }
    std::stable_sort(missing.begin(), missing.end(), [](const Window& a, const Window& b) { return a.id < b.id; });
    return missing;
}

// Only the outside application's windows may have gone, and only while the
// process that owned them still runs with the same start time.
void requireOutsideProcessUnchanged(const std::vector<Window>& removed) {
    if (removed.empty()) return;
    const Window& first = removed.front();
    const auto app = platform::RunningApplication::withPid(first.pid);
    requireProof(app.has_value() && app->bundleIdentifier == kRemovedProcessBundle &&
                 app->executablePath == kRemovedProcessExecutable);
    requireProof(VTNativeSpaceBridge::processEpoch(first.pid) == first.processEpoch);
}

void requireSoleUnmirroredDisplay(uint32_t display) {
    const auto online = platform::DisplayServices::onlineDisplayList(kDisplayRoom);
    requireProof(online.error == platform::DisplayError::success && online.count == 1 &&
                 online.ids == std::vector<uint32_t>{display});
    requireProof(platform::DisplayServices::mirrorsDisplay(display) == 0);
}

std::vector<uint32_t> numbersOf(const std::vector<Window>& windows) {
    std::vector<uint32_t> numbers;
    for (const auto& window : windows) numbers.push_back(window.id);
    return numbers;
}

}  // namespace

Observation observe(const std::filesystem::path& directory) {
    const DesktopVisitLedger ledger = context(directory).ledger;
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const RawSpaceObservation raw = adapter.rawObservation({});
    Observation observed;
    observed.snapshot.spaces = raw.spaces;
    for (auto& [window, spaces] : raw.validated()) {
        if (!spaces.empty()) observed.snapshot.membership.emplace(window, std::move(spaces));
    }
    observed.current = VTNativeSpaceBridge::currentSpace(ledger.display);
    observed.source = NativeFullscreenSource{sourceWindow(ledger), ledger.original};
    observed.removed = missingByWindowNumber(ledger.baseline.membership, observed.snapshot.membership);
    observed.added = missingByWindowNumber(observed.snapshot.membership, ledger.baseline.membership);
    requireProof(admits(ledger, observed.snapshot, observed.current, observed.source, observed.removed, observed.added));
    requireOutsideProcessUnchanged(observed.removed);
    requireSoleUnmirroredDisplay(ledger.display);
    return observed;
}

std::string inspect(const std::filesystem::path& directory) {
    const Context run = context(directory);
    const Observation observed = observe(directory);
    platform::JsonFields::OrderedJson pins = platform::JsonFields::OrderedJson::object();
    pins["visitSHA256"] = run.visitSHA256;
    pins["intentsSHA256"] = run.intentsSHA256;
    pins["baselineSHA256"] = BaselinePin::hash(run.ledger.baseline);
    pins["extrasSHA256"] = run.extras;
    pins["observationSHA256"] = BaselinePin::hash(observed.snapshot);
    pins["current"] = observed.current;
    pins["historicalOutcome"] = kHistoricalOutcome;
    pins["removedWindowIDs"] = numbersOf(observed.removed);
    pins["addedWindowIDs"] = numbersOf(missingByWindowNumber(observed.snapshot.membership, run.ledger.baseline.membership));
    return ReceiptFiles::encode(pins);
}

}  // namespace vantoro::NativeCensusReturnRetirement
