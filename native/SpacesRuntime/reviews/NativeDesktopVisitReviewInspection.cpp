// The unknown desktop-visit inspection: what the operator takes to the review.
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitUnarmedRetirement.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/bridge/VTNativeSpaceBridge.h"

namespace vantoro::NativeDesktopVisitReview {

std::string inspect(const std::filesystem::path& directory) {
    const ParentRun run = parent(directory, DesktopVisitJournal::kSingletonVisits);
    const DesktopVisitLedger& ledger = run.ledger;
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const Snapshot observed = adapter.snapshot();
    const uint64_t current = VTNativeSpaceBridge::currentSpace(ledger.display);
    const NativeFullscreenSource source = sourceOf(ledger);
    JournalError::require(admitsOwnerObservation(ledger.baseline, observed, source, ledger.display, current),
                          JournalError::Case::invalidProof);
    NativeFullscreenCaptureSource::retainedNavigationIdentity(source, observed);

    platform::JsonFields::OrderedJson pins = platform::JsonFields::OrderedJson::object();
    pins["visitSHA256"] = ReceiptFiles::hash(run.visitBytes);
    pins["intentsSHA256"] = ReceiptFiles::hash(run.intentsBytes);
    pins["baselineSHA256"] = BaselinePin::hash(ledger.baseline);
    pins["observationSHA256"] = BaselinePin::hash(observed);
    pins["current"] = current;
    pins["observation"] = platform::JsonFields::OrderedJson::parse(ReceiptFiles::encode(observed.toJson()));
    pins["original"] = ledger.original;
    pins["historicalTarget"] = ledger.visits.front().to;
    const auto unarmed = NativeDesktopVisitUnarmedRetirement::pins(directory);
    pins["unarmedChild"] = unarmed ? platform::JsonFields::OrderedJson(*unarmed) : platform::JsonFields::OrderedJson::object();
    return ReceiptFiles::encode(pins);
}

}  // namespace vantoro::NativeDesktopVisitReview
