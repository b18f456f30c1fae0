#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "native/SpacesRuntime/capcut/CapCutJournalFiles.h"
#include "native/SpacesRuntime/capcut/CapCutLedgerFields.h"
#include "native/SpacesRuntime/capcut/CapCutRecoveryTerms.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshRecovery.h"
#include "native/SpacesRuntime/capcut/CapCutWindowObservation.h"
#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/recovery/NativeCaptureConnectionPolicy.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/tasks/Clock.h"
#include "platform/files/FileDescriptor.h"
#include "platform/encoding/Uuid.h"
#include "platform/mac/DisplayServices.h"

// The current-window reviews: each settles a refresh whose last action stayed
// unknown by proving, twice and 0.1 s apart, where CapCut's window now is and
// that nothing else may act on it, and records that window as preserved.
namespace vantoro {
namespace {

using Case = CapCutRefreshFailure::Case;
using Journal = CapCutRefreshJournal;
namespace Fields = CapCutLedgerFields;
namespace Look = CapCutWindowObservation;
using InputGuardScope = NativeDesktopVisitReview::InputGuardScope;
using Fields::kLedgerName;
using Look::kObservationSpacing;

void requireHeld(bool condition) { CapCutRefreshFailure::require(condition, Case::held); }

// The display a review expects CapCut's window on, as a ledger or failure file recorded it.
struct ExpectedDisplay {
    uint32_t physical = 0;
    std::optional<uint32_t> surface;  // the owned display, which must be offline
    uint32_t modeID = 0;
    int64_t width = 0;
    int64_t height = 0;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    bool alone = false;  // exactly one display online
};

// What a normally released owned display left in the Spaces run's ledger.
struct ReleasedLedger {
    int64_t generation = 0;
    ExpectedDisplay display;
};

ReleasedLedger releasedLedger(const Fields::Json& ledger, const CapCutRefreshBinding& binding) {
    const auto& owned = Fields::object(ledger, "ownedDisplay");
    const auto& bound = Fields::object(owned, "binding");
    requireHeld(Fields::int32(bound, "ownerPID") == binding.pid && Fields::uint64(bound, "ownerBirth") == binding.birth);
    ReleasedLedger out;
    out.generation = Fields::int64(bound, "generation");
    const auto& released = Fields::object(owned, "released");
    out.display.physical = Fields::uint32(bound, "physical");
    out.display.surface = Fields::uint32(owned, "surface");
    const auto& mode = Fields::object(bound, "mode");
    out.display.modeID = Fields::uint32(mode, "modeID");
    out.display.width = Fields::int64(mode, "width");
    out.display.height = Fields::int64(mode, "height");
    out.display.pixelWidth = Fields::int64(mode, "pixelWidth");
    out.display.pixelHeight = Fields::int64(mode, "pixelHeight");
    requireHeld(Fields::object(released, "mode") == mode);
    requireHeld(Fields::uint32(released, "physical") == out.display.physical);
    requireHeld(Fields::uint32(released, "retiredSurface") == *out.display.surface);
    requireHeld(Fields::boolean(released, "physicalMain"));
    requireHeld(Fields::uint32(released, "physicalMirror") == 0);
    return out;
}

// The display of an unowned capture, from its primary numeric failure.
ExpectedDisplay failureDisplay(std::string_view failureBytes) {
    const auto failure = Fields::parseObject(failureBytes);
    const auto& primary = Fields::object(failure, "primary");
    ExpectedDisplay display;
    display.physical = Fields::uint32(primary, "physical");
    display.modeID = Fields::uint32(primary, "mode");
    display.width = Fields::int64(primary, "width");
    display.height = Fields::int64(primary, "height");
    display.pixelWidth = Fields::int64(primary, "pixelWidth");
    display.pixelHeight = Fields::int64(primary, "pixelHeight");
    display.alone = true;
    return display;
}

bool displaysAsExpected(const ExpectedDisplay& expected) {
    const auto online = Look::onlineDisplays();
    if (!online) return false;
    const auto has = [&](uint32_t id) { return std::find(online->begin(), online->end(), id) != online->end(); };
    if (!has(expected.physical) || (expected.surface && has(*expected.surface))) return false;
    if (expected.alone && online->size() != 1) return false;
    if (!Look::unmirroredMain(expected.physical)) return false;
    const auto mode = platform::DisplayServices::currentMode(expected.physical);
    return mode && mode->modeID >= 0 && static_cast<uint32_t>(mode->modeID) == expected.modeID &&
           mode->pointWidth == expected.width && mode->pointHeight == expected.height &&
           mode->pixelWidth == expected.pixelWidth && mode->pixelHeight == expected.pixelHeight;
}

// One look at CapCut's current window; every failed step is `held`.
CapCutPreservedWindow observe(const CapCutRefreshBinding& binding, const ExpectedDisplay& display) {
    requireHeld(Look::tableAnswers() && Look::processAbsent(binding.pid));
    requireHeld(displaysAsExpected(display));
    requireHeld(Look::sameProcess(binding.target));
    const auto space = Look::soleSpace(binding.target);
    requireHeld(space.has_value());
    const auto rows = Look::allWindows();
    requireHeld(rows.has_value());
    const auto bounds = Look::boundsIn(*rows, binding.target);
    requireHeld(bounds && FrameBox{bounds->x, bounds->y, bounds->width, bounds->height}.finite());
    return CapCutPreservedWindow{!space->ordinary, space->id, DiagnosticRect::from(*bounds)};
}

// The Spaces writer lock file as it is (never created here), locked at once
// for the whole review; `held` when it cannot be.
platform::FileDescriptor lockedEffectFile() {
    const auto path = RunPaths::rootLocation() / RunPaths::kEffectLockName;
    platform::FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    requireHeld(fd.isOpen());
    struct stat status {};
    const bool privateFile =
        ::fstat(fd.get(), &status) == 0 && SecureStorage::isPrivateFile(status, static_cast<size_t>(status.st_size));
    requireHeld(privateFile && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0);
    return fd;
}

std::unique_ptr<InputGuardScope> guardedInput() {
    try {
        return std::make_unique<InputGuardScope>();
    } catch (const NativeSpaceFailure&) {
        throw CapCutRefreshFailure(Case::held);
    }
}

const CapCutRecoveryTerms& termsOf(CapCutCurrentWindowReview stage) {
    switch (stage) {
        case CapCutCurrentWindowReview::preDisplayExit: return CapCutRecoveryTerms::preDisplayExit;
        case CapCutCurrentWindowReview::preDisplayRestoration: return CapCutRecoveryTerms::preDisplayRestoration;
        case CapCutCurrentWindowReview::preservingCurrentWindow: break;
    }
    return CapCutRecoveryTerms::currentWindow;
}

bool stageAdmits(CapCutCurrentWindowReview stage, const std::filesystem::path& directory, const CapCutRefreshBinding& binding,
                 const Journal::Pins& pins, int64_t generation) {
    switch (stage) {
        case CapCutCurrentWindowReview::preDisplayExit:
            return Journal::preDisplayEventsValid(directory, binding, pins, generation);
        case CapCutCurrentWindowReview::preDisplayRestoration:
            return Journal::preDisplayRestorationEventsValid(directory, binding, pins, generation);
        case CapCutCurrentWindowReview::preservingCurrentWindow: break;
    }
    return generation == binding.generation;
}

// What the first reading of a refresh and its evidence found; the second
// reading must find the same.
struct Reading {
    std::filesystem::path directory;
    CapCutRefreshBinding binding;
    Journal::Pins pins;
};

Reading firstReading(const std::string& id) {
    Reading reading;
    reading.directory = Journal::root() / id;
    CapCutJournalFiles::privateDirectory(reading.directory);
    reading.binding = CapCutJournalFiles::read<CapCutRefreshBinding>(reading.directory / Journal::kBindingName);
    reading.pins = Journal::originalPins(reading.directory);
    return reading;
}

CapCutRefreshRecovery recoveryOf(const Reading& reading, const CapCutRecoveryTerms& terms, const CapCutPreservedWindow& window) {
    CapCutRefreshRecovery recovery;
    recovery.format = Journal::kFormat;
    recovery.minimumReader = terms.minimumReader;
    recovery.id = reading.binding.id;
    recovery.pins = reading.pins;
    recovery.disposition = terms.disposition;
    recovery.historicalOutcome = Journal::kHistoricalOutcome;
    recovery.preservedWindow = window;
    if (terms.retirementWord) recovery.nativeRetirementSHA256 = terms.retirementWord;
    return recovery;
}

// Two looks 0.1 s apart that must agree exactly, with no local input counted meanwhile.
QCoro::Task<CapCutPreservedWindow> twoAgreeingLooks(const CapCutRefreshBinding& binding, ExpectedDisplay display,
                                                    const InputGuardScope* input) {
    const auto first = observe(binding, display);
    co_await platform::Clock::current().pause(kObservationSpacing);
    const auto second = observe(binding, display);
    requireHeld(first == second && (!input || input->epoch() == 0));
    co_return first;
}

void writeAndValidate(const Reading& reading, const CapCutRefreshRecovery& recovery) {
    CapCutJournalFiles::write(recovery, reading.directory / Journal::kRecoveryName);
    Journal::validateRecovery(reading.directory, recovery.id);
}

}  // namespace

QCoro::Task<void> CapCutRefreshJournal::reviewPreservingCurrentWindow(std::string id, std::string nativeID,
                                                                      CapCutCurrentWindowReview stage,
                                                                      ExclusiveProcessCheck exclusive) {
    requireHeld(CapCutJournalFiles::canonicalId(id));
    const bool preDisplay = stage != CapCutCurrentWindowReview::preservingCurrentWindow;
    platform::FileDescriptor effectLock;
    if (preDisplay) {
        requireHeld(exclusive());
        effectLock = lockedEffectFile();
    }
    NativeSpacesSession::requireAutomaticSetupReady();
    if (preDisplay) {
        RunHolds::requireNoPendingTeardown();
        NativeCaptureConnectionPolicy::requireDisplayAdaptationReady(true);
    }

    const Reading reading = firstReading(id);
    const auto native = nativeDirectory(nativeID);
    const std::string ledgerBytes = CapCutJournalFiles::boundedBytes(native / kLedgerName);
    const ReleasedLedger ledger = releasedLedger(Fields::parseObject(ledgerBytes), reading.binding);
    requireHeld(stageAdmits(stage, reading.directory, reading.binding, reading.pins, ledger.generation));
    ExpectedDisplay display = ledger.display;
    display.alone = preDisplay;
    const auto input = preDisplay ? guardedInput() : nullptr;

    const auto window = co_await twoAgreeingLooks(reading.binding, display, input.get());

    requireHeld(originalPins(reading.directory) == reading.pins);
    requireHeld(CapCutJournalFiles::boundedBytes(native / kLedgerName) == ledgerBytes);
    if (preDisplay) {
        NativeCaptureConnectionPolicy::requireDisplayAdaptationReady(true);
        requireHeld(input->epoch() == 0 && exclusive());
        requireHeld(stageAdmits(stage, reading.directory, reading.binding, reading.pins, ledger.generation));
    }
    auto recovery = recoveryOf(reading, termsOf(stage), window);
    recovery.nativeID = nativeID;
    recovery.nativeLedgerSHA256 = CapCutJournalFiles::sha(ledgerBytes);
    writeAndValidate(reading, recovery);
}

QCoro::Task<void> CapCutRefreshJournal::reviewUnownedPreDisplayExit(std::string id, std::string diagnosticRun,
                                                                    ExclusiveProcessCheck exclusive) {
    requireHeld(CapCutJournalFiles::canonicalId(id));
    requireHeld(exclusive());
    const auto effectLock = lockedEffectFile();
    NativeSpacesSession::requireAutomaticSetupReady();
    RunHolds::requireNoPendingTeardown();
    NativeCaptureConnectionPolicy::requireDisplayAdaptationReady(true);

    const Reading reading = firstReading(id);
    const std::string failure = diagnosticFailure(diagnosticRun, reading.binding);
    requireHeld(unownedPreDisplayEventsValid(reading.directory, reading.binding, reading.pins, failure));
    const ExpectedDisplay display = failureDisplay(failure);
    const auto input = guardedInput();

    const auto window = co_await twoAgreeingLooks(reading.binding, display, input.get());

    requireHeld(input->epoch() == 0 && exclusive());
    requireHeld(originalPins(reading.directory) == reading.pins);
    requireHeld(diagnosticFailure(diagnosticRun, reading.binding) == failure);
    requireHeld(unownedPreDisplayEventsValid(reading.directory, reading.binding, reading.pins, failure));
    NativeCaptureConnectionPolicy::requireDisplayAdaptationReady(true);
    auto recovery = recoveryOf(reading, CapCutRecoveryTerms::unownedPreDisplayExit, window);
    recovery.nativeID = "no-owned-display";
    recovery.nativeLedgerSHA256 = "none-at-or-after-exit";
    recovery.nativeRetirementSHA256 = CapCutJournalFiles::sha(failure);
    recovery.diagnosticRun = diagnosticRun;
    writeAndValidate(reading, recovery);
}

}  // namespace vantoro
