#include "native/SpacesRuntime/retiring/NativeCurrentClosureReviewSteps.h"

#include <algorithm>
#include <chrono>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/NativeOwnerArrangementRetirement.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"
#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeCurrentClosureReview {
namespace {

namespace Original = NativeOriginalFrameReview;
using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;

constexpr std::array<const char*, 4> kVisitJournals = {DesktopVisitJournal::kVisits, DesktopVisitJournal::kCensusVisits,
                                                       DesktopVisitJournal::kSingletonVisits,
                                                       DesktopVisitJournal::kRestoreVisits};
constexpr size_t kMaxVisitRecords = 128;
constexpr int kObservations = 4;
constexpr std::chrono::milliseconds kObservationPause{100};
constexpr std::chrono::milliseconds kFinalPause{1};

void require(bool condition) { JournalError::require(condition, Case::invalidProof); }

void requireSettledVisits(const std::filesystem::path& file) {
    if (!SecureStorage::statNoFollow(file)) return;
    const DesktopVisitLedger ledger = DesktopVisitLedger::fromJson(platform::JsonFields::parse(ReceiptFiles::read(file)));
    const bool confirmed = std::all_of(ledger.visits.begin(), ledger.visits.end(), [](const DesktopVisitRecord& visit) {
        return visit.phase == DesktopVisitRecord::Phase::confirmed;
    });
    const bool restored =
        std::all_of(ledger.frameRestores.begin(), ledger.frameRestores.end(), [](const auto& entry) { return entry.second; });
    JournalError::require(ledger.format == 1 && ledger.visits.size() <= kMaxVisitRecords &&
                              ledger.frameRestores.size() <= kMaxVisitRecords && confirmed && restored,
                          Case::unresolved);
}

// The run's journal and the window its anchor owes restorations for.
struct RunRead {
    std::string ledger;
    Ledger view;
    Window window;
};

RunRead readRun(const std::filesystem::path& directory, const platform::Uuid& anchorID) {
    RunRead run;
    run.ledger = ReceiptFiles::read(directory / DurableJournal::kFileName);
    run.view = Original::source(run.ledger);
    run.window = obligations(run.view, anchorID).window;
    return run;
}

Receipt receiptOf(const std::filesystem::path& directory, const RunRead& run, const platform::Uuid& anchorID,
                  const ReviewPins& pins, const std::string& osBuild, Observation observation) {
    Receipt receipt;
    receipt.parentRun = Original::directoryID(directory);
    receipt.journalRun = run.view.run;
    receipt.anchorID = anchorID;
    receipt.window = run.window;
    receipt.sourceLedger = run.ledger;
    receipt.sourceLedgerSHA256 = pins.ledgerSHA;
    receipt.originalSourceManifest = pins.original;
    receipt.originalSourceSHA256 = pins.originalSHA;
    receipt.reviewerSourceSHA256 = pins.reviewerSHA;
    receipt.osBuild = osBuild;
    receipt.disposition = kDisposition;
    receipt.historicalOutcome = kHistoricalOutcome;
    receipt.observation = std::move(observation);
    receipt.observationSHA256 = pins.observationSHA;
    receipt.local = ReviewerAuthority::ofThisProcess(JournalError(Case::invalidProof));
    return receipt;
}

// Right before the write, the desktop, ledger, process and front app are
// still as the last observation saw them.
void requireUnchanged(const std::filesystem::path& directory, const RunRead& run, const Observation& last) {
    const RawSpaceObservation raw = NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).rawObservation({});
    require(ReceiptFiles::read(directory / DurableJournal::kFileName) == run.ledger);
    require(raw.spaces == last.raw.spaces && raw.windows == last.raw.windows && raw.allWindowIDs == last.raw.allWindowIDs &&
            raw.firstWindowIDs == last.raw.firstWindowIDs && raw.twoCompletePasses == last.raw.twoCompletePasses);
    require(process(last.window.pid) == last.after);
    require(VTNativeSpaceBridge::currentSpace(last.display) == last.current);
    const auto front = platform::FrontmostApplication::current();
    require(!front || front->bundleIdentifier != platform::FrontmostApplication::kLoginWindow);
}

size_t totalBytes(const std::map<std::string, std::string>& files) {
    size_t total = 0;
    for (const auto& [name, bytes] : files) total += bytes.size();
    return total;
}

QCoro::Task<void> reviewLocked(std::filesystem::path directory, platform::Uuid anchorID, ReviewPins pins, std::string osBuild,
                               const Guard& guard, platform::CancellationToken cancellation) {
    requireKnownNavigation(directory);
    const RunRead run = readRun(directory, anchorID);
    require(ReceiptFiles::hash(run.ledger) == pins.ledgerSHA);
    const auto existing = receipts(directory, run.ledger);
    require(std::none_of(existing.begin(), existing.end(), [&](const Receipt& receipt) { return receipt.window == run.window; }));
    const auto file = receiptPath(directory, anchorID);

    Observation last;
    for (int pass = 1; pass <= kObservations; ++pass) {
        last = observe(run.window);
        guard.requireNoInput<JournalError>(Case::invalidProof);
        require(observationHash(last) == pins.observationSHA);
        if (pass < kObservations) co_await platform::Clock::current().pause(kObservationPause, cancellation);
    }
    const Receipt receipt = receiptOf(directory, run, anchorID, pins, osBuild, last);
    validate(receipt, directory, run.view);
    co_await platform::Clock::current().pause(kFinalPause, cancellation);
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    requireUnchanged(directory, run, last);
    guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled);
    guard.requireNoInput<JournalError>(Case::invalidProof);
    require(receiptFiles(directory).size() < kMaxReceiptFiles);
    const std::string encoded = ReceiptFiles::encode(receipt.toJson());
    JournalError::require(totalBytes(receiptFiles(directory)) + encoded.size() <= kMaxReceiptBytes, Case::bound);
    ReceiptFiles::write(receipt.toJson(), file);
}

}  // namespace

void requireKnownNavigation(const std::filesystem::path& directory) {
    JournalError::require(!NativeOwnerArrangementRetirement::completed(directory), Case::recoveryOnly);
    for (const char* name : kVisitJournals) requireSettledVisits(directory / name);
    JournalError::require(!NativePartialFrameRestoreReview::requiresHold(directory), Case::recoveryOnly);
}

std::string inspect(const std::filesystem::path& directory, const platform::Uuid& anchorID) {
    Original::directoryID(directory);
    requireKnownNavigation(directory);
    const RunRead run = readRun(directory, anchorID);
    const Observation observation = observe(run.window);
    platform::JsonFields::OrderedJson inspection;
    inspection["anchorID"] = anchorID.string();
    inspection["closureKind"] = rawValue(observation.kind);
    inspection["ledgerSHA256"] = ReceiptFiles::hash(run.ledger);
    inspection["observationSHA256"] = observationHash(observation);
    return ReceiptFiles::encode(inspection);
}

QCoro::Task<void> review(std::filesystem::path directory, platform::Uuid anchorID, ReviewPins pins,
                         platform::CancellationToken cancellation) {
    Original::directoryID(directory);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const Guard guard;
    require(pins.reviewerSHA == host.nativeSourceSHA256);
    require(ReceiptFiles::hash(pins.original) == pins.originalSHA);
    SpaceWriterLock lock;
    lock.acquire(directory, false);
    // Named first: a temporary inside a co_await expression is not safe with every compiler.
    auto reviewing = reviewLocked(std::move(directory), anchorID, std::move(pins), host.osBuild, guard, std::move(cancellation));
    co_await reviewing;
}

}  // namespace vantoro::NativeCurrentClosureReview
