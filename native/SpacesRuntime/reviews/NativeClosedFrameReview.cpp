#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"

#include <algorithm>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::NativeClosedFrameReview {
namespace {

Receipt decode(const std::string& bytes) { return Receipt::fromJson(platform::JsonFields::parse(bytes)); }

Ledger currentLedger(const std::filesystem::path& directory) {
    return NativeOriginalFrameReview::source(ReceiptFiles::read(directory / DurableJournal::kFileName));
}

}  // namespace

std::optional<std::string> bytesIfPresent(const std::filesystem::path& directory) {
    const auto receipt = directory / kReceiptName;
    if (!SecureStorage::statNoFollow(receipt)) return std::nullopt;
    return ReceiptFiles::read(receipt);
}

bool unchanged(const std::filesystem::path& directory, const std::optional<std::string>& expected) {
    try {
        return bytesIfPresent(directory) == expected;
    } catch (const std::exception&) {
        return false;
    }
}

void validateIfPresent(const std::filesystem::path& directory) {
    const auto bytes = bytesIfPresent(directory);
    if (!bytes) return;
    const Receipt receipt = decode(*bytes);
    validate(receipt, directory, currentLedger(directory));
}

void validate(const Receipt& receipt, const std::filesystem::path& directory, const Ledger& current) {
    namespace Original = NativeOriginalFrameReview;
    const Ledger stored = Original::source(receipt.sourceLedger);
    const FrameIntent storedFrame = frame(stored, receipt.frameID);
    const Original::Receipt owner = Original::Receipt::fromJson(platform::JsonFields::parse(receipt.ownerReceipt));
    requireProof(receipt.format == 1);
    requireProof(receipt.parentRun == Original::directoryID(directory));
    requireProof(receipt.journalRun == stored.run);
    requireProof(ReceiptFiles::hash(receipt.sourceLedger) == receipt.sourceLedgerSHA256);
    requireProof(ReceiptFiles::hash(receipt.ownerReceipt) == receipt.ownerReceiptSHA256);
    requireProof(receipt.reviewerSourceSHA256.size() == 64 && !receipt.osBuild.empty());
    requireProof(receipt.disposition == kDisposition && receipt.historicalReverseOutcome == kHistoricalReverseOutcome);
    requireProof(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    requireProof(receipt.observation.window == storedFrame.window && receipt.observation.current == storedFrame.space);
    requireProof(observationHash(receipt.observation) == receipt.observationSHA256);
    const FrameIntent currentFrame = frame(current, receipt.frameID);
    requireProof(Original::same(currentFrame.toJson(), storedFrame.toJson()));
    requireProof(ReceiptFiles::hash(ReceiptFiles::read(directory / Original::kReceiptName)) == receipt.ownerReceiptSHA256);
    Original::validate(owner, directory, current);
    Original::lineage(stored, current, owner.frameID);
    admissible(receipt.observation);
}

void requireContinuedAbsence(const std::filesystem::path& directory) {
    const auto bytes = bytesIfPresent(directory);
    if (!bytes) return;
    const Receipt receipt = decode(*bytes);
    const Ledger current = currentLedger(directory);
    validate(receipt, directory, current);
    observe(frame(current, receipt.frameID), FrameSpaceRequirement::anyCurrentSpace);
    requireProof(ReceiptFiles::read(directory / kReceiptName) == *bytes);
}

std::vector<FrameIntent> overlay(const std::filesystem::path& directory, const Ledger& current, std::vector<FrameIntent> frames) {
    const auto bytes = bytesIfPresent(directory);
    if (!bytes) return frames;
    const Receipt receipt = decode(*bytes);
    validate(receipt, directory, current);
    const auto named = [&](const FrameIntent& intent) { return intent.id == receipt.frameID; };
    requireProof(std::count_if(frames.begin(), frames.end(), named) == 1);
    frames.erase(std::remove_if(frames.begin(), frames.end(), named), frames.end());
    return frames;
}

}  // namespace vantoro::NativeClosedFrameReview
