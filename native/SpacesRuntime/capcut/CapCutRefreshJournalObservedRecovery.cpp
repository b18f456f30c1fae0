#include <algorithm>
#include <chrono>

#include "native/SpacesRuntime/capcut/CapCutJournalFiles.h"
#include "native/SpacesRuntime/capcut/CapCutLedgerFields.h"
#include "native/SpacesRuntime/capcut/CapCutObservedRecoveryError.h"
#include "native/SpacesRuntime/capcut/CapCutRecoveryTerms.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshRecovery.h"
#include "native/SpacesRuntime/capcut/CapCutWindowObservation.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/tasks/Clock.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Uuid.h"
#include "platform/mac/DisplayServices.h"

// The observed-recovery review: settles a refresh whose owned display was
// retired by its observed retirement once CapCut's window is found back
// exactly as it was, on the physical main display in its original state and
// frame. It keeps no window of its own choosing.
namespace vantoro {
namespace {

using Code = CapCutObservedRecoveryError::Code;
using Journal = CapCutRefreshJournal;
namespace Fields = CapCutLedgerFields;
namespace Look = CapCutWindowObservation;
using Fields::kLedgerName;
using Fields::kRetirementName;
using Look::kObservationSpacing;

// The owned display the run's ledger names, checked against the refresh.
struct RetiredDisplay {
    uint32_t physical = 0;
    uint32_t surface = 0;
    uint32_t modeID = 0;
    int64_t width = 0;
    int64_t height = 0;
};

RetiredDisplay retiredDisplay(const Fields::Json& ledger, const CapCutRefreshBinding& binding) {
    const auto& owned = Fields::object(ledger, "ownedDisplay");
    const auto& bound = Fields::object(owned, "binding");
    CapCutRefreshFailure::require(Fields::int32(bound, "ownerPID") == binding.pid, CapCutRefreshFailure::Case::held);
    CapCutRefreshFailure::require(Fields::uint64(bound, "ownerBirth") == binding.birth, CapCutRefreshFailure::Case::held);
    CapCutRefreshFailure::require(Fields::int64(bound, "generation") == binding.generation, CapCutRefreshFailure::Case::held);
    RetiredDisplay display;
    display.physical = Fields::uint32(bound, "physical");
    const auto& mode = Fields::object(bound, "mode");
    display.surface = Fields::uint32(owned, "surface");
    display.modeID = Fields::uint32(mode, "modeID");
    display.width = Fields::int64(mode, "width");
    display.height = Fields::int64(mode, "height");
    return display;
}

// The physical display back as the ledger recorded it; its current mode id.
int32_t restoredModeID(const RetiredDisplay& display) {
    CapCutObservedRecoveryError::require(Look::unmirroredMain(display.physical), Code::processOrSpace);
    const auto mode = platform::DisplayServices::currentMode(display.physical);
    CapCutObservedRecoveryError::require(mode.has_value(), Code::processOrSpace);
    CapCutObservedRecoveryError::require(mode->modeID >= 0 && static_cast<uint32_t>(mode->modeID) == display.modeID &&
                                             mode->pointWidth == display.width && mode->pointHeight == display.height,
                                         Code::processOrSpace);
    return mode->modeID;
}

// One look at the desktop: the refresh's application gone, the owned display
// offline, the physical display restored, CapCut's window back on a Space of
// its original kind at its original frame. Its fingerprint: the Space, the
// current mode id and the frame.
std::string observed(const CapCutRefreshBinding& binding, const RetiredDisplay& display) {
    const bool firstAbsent = Look::processAbsent(binding.pid);
    const bool answers = Look::tableAnswers();
    const bool secondAbsent = Look::processAbsent(binding.pid);
    const auto online = Look::onlineDisplays();
    CapCutObservedRecoveryError::require(online && std::find(online->begin(), online->end(), display.surface) == online->end(),
                                         Code::display);
    CapCutObservedRecoveryError::require(firstAbsent && answers && secondAbsent && Look::sameProcess(binding.target),
                                         Code::processOrSpace);
    const int32_t modeID = restoredModeID(display);
    const auto space = Look::soleSpace(binding.target);
    CapCutObservedRecoveryError::require(space && space->ordinary != binding.originalFullscreen, Code::processOrSpace);
    const auto rows = Look::allWindows();
    CapCutObservedRecoveryError::require(rows.has_value(), Code::processOrSpace);
    const auto bounds = Look::boundsIn(*rows, binding.target);
    CapCutObservedRecoveryError::require(bounds && DiagnosticRect::from(*bounds) == binding.frame, Code::windowFrame);
    const nlohmann::json fingerprint = {std::to_string(space->id), std::to_string(modeID),
                                        platform::JsonWriter::write(DiagnosticRect::from(*bounds).toJson())};
    return platform::JsonWriter::write(fingerprint);
}

}  // namespace

QCoro::Task<void> CapCutRefreshJournal::reviewObservedRecovery(std::string id, std::string nativeID) {
    using Case = CapCutRefreshFailure::Case;
    CapCutRefreshFailure::require(CapCutJournalFiles::canonicalId(id), Case::held);
    NativeSpacesSession::requireAutomaticSetupReady();
    const auto directory = root() / id;
    CapCutJournalFiles::privateDirectory(directory);
    const auto binding = CapCutJournalFiles::read<CapCutRefreshBinding>(directory / kBindingName);
    const auto pins = originalPins(directory);
    const auto native = nativeDirectory(nativeID);
    const std::string ledgerBytes = CapCutJournalFiles::boundedBytes(native / kLedgerName);
    const RetiredDisplay display = retiredDisplay(Fields::parseObject(ledgerBytes), binding);

    const std::string first = observed(binding, display);
    co_await platform::Clock::current().pause(kObservationSpacing);
    CapCutRefreshFailure::require(observed(binding, display) == first, Case::held);
    CapCutRefreshFailure::require(originalPins(directory) == pins, Case::held);
    const std::string retirement = CapCutJournalFiles::boundedBytes(native / kRetirementName);

    const auto& terms = CapCutRecoveryTerms::observedOriginal;
    CapCutRefreshRecovery recovery;
    recovery.format = kFormat;
    recovery.minimumReader = terms.minimumReader;
    recovery.id = id;
    recovery.nativeID = nativeID;
    recovery.pins = pins;
    recovery.nativeLedgerSHA256 = CapCutJournalFiles::sha(ledgerBytes);
    recovery.nativeRetirementSHA256 = CapCutJournalFiles::sha(retirement);
    recovery.disposition = terms.disposition;
    recovery.historicalOutcome = kHistoricalOutcome;
    CapCutJournalFiles::write(recovery, directory / kRecoveryName);
    validateRecovery(directory, id);
}

}  // namespace vantoro
