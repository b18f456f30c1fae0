#include <algorithm>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/retirements/NativeEmptyCensusRetirement.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/bridge/VTNativeSpaceBridge.h"

namespace vantoro::NativeEmptyCensusRetirement {
namespace {

bool onDisplay(const Snapshot& snapshot, uint64_t space, uint32_t display) {
    return std::any_of(snapshot.spaces.begin(), snapshot.spaces.end(),
                       [&](const Space& candidate) { return candidate.id == space && candidate.display == display; });
}

Membership onSomeSpace(Membership membership) {
    std::erase_if(membership, [](const auto& entry) { return entry.second.empty(); });
    return membership;
}

}  // namespace

Observation observation(const std::filesystem::path& directory) {
    const DesktopVisitLedger ledger = context(directory).ledger;
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    Observation observed;
    observed.snapshot = adapter.snapshot();
    observed.current = VTNativeSpaceBridge::currentSpace(ledger.display);
    requireProof(missionControlClosed(adapter.missionControlNumericReport()));
    requireProof(onDisplay(observed.snapshot, observed.current, ledger.display));
    requireProof(DesktopSelectionIdentity::unchangedContents(observed.snapshot, observed.snapshot));
    requireProof(onSomeSpace(adapter.rawObservation({}).validated()) == observed.snapshot.membership);
    return observed;
}

std::string inspect(std::string_view run) {
    const auto directory = directoryForRun(run);
    const Context census = context(directory);
    const Observation observed = observation(directory);
    platform::JsonFields::OrderedJson pins = platform::JsonFields::OrderedJson::object();
    pins["run"] = std::string(run);
    pins["ledgerSHA256"] = census.ledgerSHA256;
    pins["intentsSHA256"] = census.intentsSHA256;
    pins["extrasSHA256"] = census.extras;
    pins["baselineSHA256"] = BaselinePin::hash(census.ledger.baseline);
    pins["observationSHA256"] = BaselinePin::hash(observed.snapshot);
    pins["current"] = observed.current;
    pins["missionControlClosed"] = true;
    return ReceiptFiles::encode(pins);
}

}  // namespace vantoro::NativeEmptyCensusRetirement
