#include "native/SpacesRuntime/retiring/PinnedFullscreenReviewSteps.h"

#include <chrono>
#include <utility>

#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/files/BundleInfo.h"
#include "platform/tasks/Clock.h"

namespace vantoro::PinnedFullscreenReviewSteps {
namespace {

using Case = JournalError::Case;
using Guard = NativeDesktopVisitReview::InputGuardScope;
using Context = PinnedFullscreenReview::Context;
namespace Observed = NativeOwnedDisplayObservedRetirement;

constexpr std::chrono::milliseconds kFirstPause{100};
constexpr std::chrono::milliseconds kSecondPause{1};

void require(bool condition) { JournalError::require(condition, Case::invalidProof); }

// The main bundle's reader version is exactly this integer; a string or any other number is not.
void requireReader(int64_t reader) {
    const auto bundle = platform::BundleInfo::main();
    require(bundle && bundle->journalReaderVersion == reader);
}

// What is in front now for a review that records it; nothing for one that does not.
std::optional<FullscreenForeground> frontIfRecorded(const PinnedFullscreenReview& pinned, const Context& run) {
    if (!pinned.policy().recordsForeground()) return std::nullopt;
    return FullscreenForeground::sample(run.preparation.binding.physical);
}

void requireSameFront(const PinnedFullscreenReview& pinned, const Context& run,
                      const std::optional<FullscreenForeground>& frozen) {
    require(frontIfRecorded(pinned, run) == frozen);
}

// One of the pinned samples: its hash is the operator's pin and no input came.
Observation pinnedSample(const PinnedFullscreenReview& pinned, const Context& run, const std::string& physicalUUID,
                         const std::optional<FullscreenForeground>& frozen, const std::string& observationSHA,
                         const Guard& guard) {
    Observation sample = observe(pinned, run, physicalUUID, frozen);
    require(Observed::observationHash(sample) == observationSHA);
    guard.requireNoInput<JournalError>(Case::invalidProof);
    return sample;
}

FullscreenRetirementReceipt receiptOf(const PinnedFullscreenReview& pinned, const std::filesystem::path& directory,
                                      const Context& run, std::vector<Observation> reads,
                                      const std::optional<FullscreenForeground>& frozen, const std::string& physicalUUID,
                                      const std::string& manifest, const std::string& reviewerSHA, const std::string& osBuild) {
    const auto& policy = pinned.policy();
    FullscreenRetirementReceipt receipt;
    receipt.foreground = frozen;
    receipt.minimumReader = policy.reader;
    receipt.directoryID = *platform::Uuid::parse(directory.filename().string());
    receipt.journalRun = run.source.run;
    receipt.pins = run.pins;
    receipt.physicalUUID = physicalUUID;
    receipt.reads = std::move(reads);
    receipt.fillReviewer(manifest, reviewerSHA, osBuild);
    receipt.disposition = policy.disposition;
    receipt.historicalOutcome = policy.historicalOutcome;
    return receipt;
}

QCoro::Task<std::string> inspectLocked(const PinnedFullscreenReview& pinned, std::filesystem::path directory,
                                       std::string physicalUUID) {
    const Context run = pinned.context(directory);
    Inspection inspection;
    inspection.observation = observe(pinned, run, physicalUUID, std::nullopt);
    inspection.foreground = frontIfRecorded(pinned, run);
    inspection.minimumReader = pinned.policy().reader;
    inspection.pinsSHA256 = PinnedFullscreenReview::pinsHash(run.pins);
    inspection.observationSHA256 = Observed::observationHash(inspection.observation);
    inspection.physicalUUID = physicalUUID;
    inspection.preparation = run.preparation;
    co_return ReceiptFiles::encode(inspection.toJson());
}

struct Pins {
    std::string pinsSHA;
    std::string observationSHA;
};

QCoro::Task<void> reviewLocked(const PinnedFullscreenReview& pinned, std::filesystem::path directory, std::string physicalUUID,
                               Pins pins, std::string reviewerSHA, std::string manifest) {
    const Context run = pinned.context(directory);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const Guard guard;
    requireReader(pinned.policy().reader);
    require(!pinned.completed(directory));
    require(reviewerSHA == host.nativeSourceSHA256);
    require(ReceiptFiles::hash(manifest) == reviewerSHA);
    require(host.osBuild == run.preparation.binding.osBuild);
    require(PinnedFullscreenReview::pinsHash(run.pins) == pins.pinsSHA);
    pinned.validateManifest(manifest);

    const auto frozen = frontIfRecorded(pinned, run);
    Observation first = pinnedSample(pinned, run, physicalUUID, frozen, pins.observationSHA, guard);
    co_await platform::Clock::current().pause(kFirstPause);
    Observation second = pinnedSample(pinned, run, physicalUUID, frozen, pins.observationSHA, guard);
    co_await platform::Clock::current().pause(kSecondPause);
    const Observation third = observe(pinned, run, physicalUUID, frozen);
    requireSameFront(pinned, run, frozen);
    guard.requireNoInput<JournalError>(Case::invalidProof);
    require(Observed::sameState(first, second) && Observed::sameState(second, third));
    require(pinned.context(directory).pins == run.pins);

    const auto receipt = receiptOf(pinned, directory, run, {std::move(first), std::move(second)}, frozen, physicalUUID, manifest,
                                   reviewerSHA, host.osBuild);
    pinned.validate(receipt, directory, ReceiptFiles::hostUUID());
    requireSameFront(pinned, run, frozen);
    guard.requireNoInput<JournalError>(Case::invalidProof);
    ReceiptFiles::write(receipt.toJson(), directory / pinned.receiptName());
}

}  // namespace

platform::JsonFields::OrderedJson Inspection::toJson() const { return platform::JsonRecord::write(*this); }

Inspection Inspection::fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Inspection>(json); }

WriterLockReviewPin writerLockPin(const PinnedFullscreenReview& pinned, const std::filesystem::path& directory) {
    std::string digest = pinned.teardownPin(directory);
    switch (pinned.policy().table) {
        case PinnedIncidents::Review::normalization:
            return {WriterLockReviewPin::Kind::reviewingNormalization, std::move(digest)};
        case PinnedIncidents::Review::sourceEnded: return {WriterLockReviewPin::Kind::reviewingSourceEnded, std::move(digest)};
        case PinnedIncidents::Review::split: return {WriterLockReviewPin::Kind::reviewingSplit, std::move(digest)};
    }
    throw JournalError(Case::invalidProof);
}

Observation observe(const PinnedFullscreenReview& pinned, const Context& run, const std::string& uuid,
                    const std::optional<FullscreenForeground>& frozen) {
    const auto before = frontIfRecorded(pinned, run);
    if (frozen) require(before == frozen);
    Observation sample = Observed::observe(run.preparation, uuid);
    pinned.validateRead(sample, run.preparation, uuid, PinnedFullscreenReview::SourceProcess::checked);
    require(frontIfRecorded(pinned, run) == before);
    return sample;
}

QCoro::Task<std::string> inspect(const PinnedFullscreenReview& pinned, std::filesystem::path directory,
                                 std::string physicalUUID) {
    co_return co_await withLocks(pinned, directory, [&] { return inspectLocked(pinned, directory, physicalUUID); });
}

QCoro::Task<void> review(const PinnedFullscreenReview& pinned, std::filesystem::path directory, std::string physicalUUID,
                         std::string pinsSHA, std::string observationSHA, std::string reviewerSHA, std::string manifest) {
    Pins pins{std::move(pinsSHA), std::move(observationSHA)};
    co_await withLocks(pinned, directory, [&] {
        return reviewLocked(pinned, directory, std::move(physicalUUID), std::move(pins), std::move(reviewerSHA),
                            std::move(manifest));
    });
}

}  // namespace vantoro::PinnedFullscreenReviewSteps
