#include "native/SpacesRuntime/model/BaselinePin.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReview.h"

#include <algorithm>
#include <cassert>

#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativePartialFrameRestoreReview {
namespace {

void require(bool condition) { JournalError::require(condition, JournalError::Case::invalidProof); }

std::string hash(std::string_view bytes) { return ReceiptFiles::hash(bytes); }

// The receipt's fixed words, hashes and frames are the incident's.
void requirePinnedFields(const Receipt& receipt, const Incident& incident) {
    require(receipt.format == 1 && receipt.parentRun == incident.parent && receipt.frameID == incident.frameID);
    require(receipt.sourceLedgerSHA256 == incident.ledgerSHA256 && hash(receipt.sourceLedger) == incident.ledgerSHA256);
    require(receipt.ownerReceiptSHA256 == incident.ownerReceiptSHA256 && hash(receipt.ownerReceipt) == incident.ownerReceiptSHA256);
    require(receipt.failedSourceSHA256 == incident.failedSourceSHA256 && hash(receipt.failedSourceManifest) == incident.failedSourceSHA256);
    require(receipt.reviewerSourceSHA256.size() == 64 && !receipt.osBuild.empty());
    require(receipt.historicalReverseOutcome == "unknown" && receipt.freshAuthority == "one-shot-local-position-only");
    require(receipt.current == incident.space);
    require(receipt.observedFrame == incident.observedPartial && receipt.targetFrame == incident.target);
    require(receipt.observedFrame.width == receipt.targetFrame.width && receipt.observedFrame.height == receipt.targetFrame.height);
    require(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
}

// The observation shows the window alone on the incident's Space, an ordinary
// desktop of the incident's display.
void requireObservedOnSpace(const Snapshot& observation, const Window& window, const Incident& incident) {
    const auto entry = observation.membership.find(window);
    require(entry != observation.membership.end() && entry->second == std::set<uint64_t>{incident.space});
    require(std::any_of(observation.spaces.begin(), observation.spaces.end(), [&](const Space& space) {
        return space.id == incident.space && space.display == incident.display && space.ordinary;
    }));
}

// Every other frame receipt of the run still validates against `current`.
void requireOtherFrameReceiptsValid(const std::filesystem::path& directory, std::string_view current) {
    RunReviewReceipts::activeFrames(directory, std::string(current));
}

// The one shape the correction creates its visit journal in.
void requireCorrectionShape(const DesktopVisitLedger& journal, const Receipt& receipt, const Incident& incident) {
    require(journal.format == 1 && journal.display == incident.display && journal.original == incident.space);
    require(journal.baseline == receipt.observation && journal.visits.empty() && !journal.continuations);
    require(journal.frameRestores.size() == 1 && journal.frameRestores.contains(incident.frameID));
}

}  // namespace

namespace {

const std::optional<Incident>* standIn = nullptr;

}  // namespace

const std::optional<Incident>& incident() {
    static const std::optional<Incident> none;
    return standIn ? *standIn : none;
}

const Incident& servedIncident() {
    const std::optional<Incident>& served = incident();
    require(served.has_value());
    return *served;
}

Incident::ScopedOverride::ScopedOverride(Incident incident) : incident_(std::move(incident)) {
    assert(standIn == nullptr);
    standIn = &incident_;
}

Incident::ScopedOverride::~ScopedOverride() { standIn = nullptr; }

bool requiresHold(const std::filesystem::path& directory) { return requiresHold(directory, incident()); }

bool requiresHold(const std::filesystem::path& directory, const std::optional<Incident>& served) {
    const auto receiptFile = directory / kReceiptName;
    if (!SecureStorage::statNoFollow(receiptFile)) {
        // A correction journal without the review that licensed it is never accepted.
        std::optional<struct stat> journal;
        try {
            journal = SecureStorage::statNoFollow(directory / kCorrectionJournal);
        } catch (const JournalError&) {
            require(false);
        }
        require(!journal);
        return false;
    }
    const Receipt receipt = Receipt::fromJson(platform::JsonFields::parse(ReceiptFiles::read(receiptFile)));
    const std::string ledger = ReceiptFiles::read(directory / DurableJournal::kFileName);
    require(served.has_value());
    validate(receipt, directory, ledger, *served);
    return correctionHold(directory, receipt, ledger, *served);
}

void requireNormalRestoreReady(const std::filesystem::path& directory) { requireNormalRestoreReady(directory, incident()); }

void requireNormalRestoreReady(const std::filesystem::path& directory, const std::optional<Incident>& served) {
    JournalError::require(!requiresHold(directory, served), JournalError::Case::recoveryOnly);
}

FrameIntent selected(const Ledger& source, const Incident& incident) {
    const auto& frames = source.frameIntents();
    const auto named = [&](const FrameIntent& frame) { return frame.id == incident.frameID; };
    require(std::count_if(frames.begin(), frames.end(), named) == 1);
    const FrameIntent frame = *std::find_if(frames.begin(), frames.end(), named);
    require(frame.phase == IntentPhase::confirmed && !frame.restored && !frame.moveRestoreOf);
    require(frame.window == incident.window && frame.space == incident.space);
    require(frame.original == incident.target && frame.applied == incident.applied && frame.requested == incident.requested);
    NativeOriginalFrameReview::selected(source, incident.ownerFrameID);
    return frame;
}

std::string evidenceHash(const std::map<std::string, std::string>& evidence, const Incident& incident) {
    require(evidence.size() == incident.evidencePins.size());
    std::map<std::string, std::string> hashes;
    for (const auto& [name, bytes] : evidence) {
        const auto pin = incident.evidencePins.find(name);
        require(pin != incident.evidencePins.end() && hash(bytes) == pin->second);
        hashes[name] = pin->second;
    }
    return hash(ReceiptFiles::encode(platform::JsonFields::object(hashes)));
}

void validate(const Receipt& receipt, const std::filesystem::path& directory, std::string_view current, const Incident& incident) {
    require(NativeOriginalFrameReview::directoryID(directory) == incident.parent);
    requirePinnedFields(receipt, incident);
    require(evidenceHash(receipt.evidence, incident) == receipt.evidenceSHA256);
    require(BaselinePin::hash(receipt.observation) == receipt.observationSHA256);
    const Ledger pinned = NativeOriginalFrameReview::source(receipt.sourceLedger);
    const FrameIntent frame = selected(pinned, incident);
    requireObservedOnSpace(receipt.observation, frame.window, incident);
    NativeOriginalFrameReview::lineage(pinned, NativeOriginalFrameReview::source(current), incident.ownerFrameID);
    const std::string ownerReceipt = ReceiptFiles::read(directory / NativeOriginalFrameReview::kReceiptName);
    require(hash(ownerReceipt) == incident.ownerReceiptSHA256);
    requireOtherFrameReceiptsValid(directory, current);
}

bool correctionHold(const std::filesystem::path& directory, const Receipt& receipt, std::string_view currentLedger,
                    const Incident& incident) {
    const auto journalFile = directory / kCorrectionJournal;
    if (!SecureStorage::statNoFollow(journalFile)) return true;
    const DesktopVisitLedger journal = DesktopVisitLedger::fromJson(platform::JsonFields::parse(ReceiptFiles::read(journalFile)));
    requireCorrectionShape(journal, receipt, incident);
    if (!journal.frameRestores.at(incident.frameID)) return true;
    Ledger ledger = NativeOriginalFrameReview::source(currentLedger);
    const FrameIntent* frame = ledger.findFrameIntent(incident.frameID);
    require(frame && frame->restored && frame->phase == IntentPhase::confirmed);
    return false;
}

}  // namespace vantoro::NativePartialFrameRestoreReview
