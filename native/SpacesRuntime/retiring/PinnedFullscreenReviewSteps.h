#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/fullscreen/FullscreenForeground.h"
#include "native/SpacesRuntime/retirements/PinnedFullscreenReview.h"
#include "native/SpacesRuntime/retiring/RetirementLocks.h"

// The operator's inspection and review of a pinned fullscreen review: the
// steps the three reviews share, each run under the review's locks and by its
// policy (`PinnedFullscreenReview`).
namespace vantoro::PinnedFullscreenReviewSteps {

using Observation = PinnedFullscreenReview::Observation;

// What `inspect` prints: the two pins the operator passes back to `review`,
// with the record, the sample they come from and, for a review that records
// it, what was in front afterwards.
struct Inspection {
    std::optional<FullscreenForeground> foreground;
    int64_t minimumReader = 0;
    std::string pinsSHA256;
    std::string observationSHA256;
    std::string physicalUUID;
    NativeOwnedDisplayPreparation preparation;
    Observation observation;

    bool operator==(const Inspection&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("foreground", self.foreground);
        visit("minimumReader", self.minimumReader);
        visit("pinsSHA256", self.pinsSHA256);
        visit("observationSHA256", self.observationSHA256);
        visit("physicalUUID", self.physicalUUID);
        visit("preparation", self.preparation);
        visit("observation", self.observation);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Inspection fromJson(const platform::JsonFields::Json& json);
};

// One sample for `uuid` accepted by the review's rules. A review that records
// what is in front reads it before and after the sample and requires both
// readings equal, and equal to `frozen` when given (JournalError::invalidProof).
Observation observe(const PinnedFullscreenReview& pinned, const PinnedFullscreenReview::Context& run, const std::string& uuid,
                    const std::optional<FullscreenForeground>& frozen);

// The pin the all-runs writer lock is taken with for a run under `pinned`:
// the review's kind and its row's digest of the teardown journal; a run
// outside the table is JournalError::invalidProof.
WriterLockReviewPin writerLockPin(const PinnedFullscreenReview& pinned, const std::filesystem::path& directory);

// Runs `body` (a callable answering a QCoro::Task) under the run's locks, the
// all-runs writer lock taken for this review's pinned check of the run; a run
// outside the table is refused before anything is locked.
template <typename Body>
auto withLocks(const PinnedFullscreenReview& pinned, std::filesystem::path directory, Body body) -> decltype(body()) {
    RetirementLocks locks(directory, writerLockPin(pinned, directory));
    co_return co_await body();
}

// Under the locks: the run's context and one sample; answers the canonical
// bytes of the Inspection. Reads no receipt and no Info.plist; writes nothing.
QCoro::Task<std::string> inspect(const PinnedFullscreenReview& pinned, std::filesystem::path directory, std::string physicalUUID);

// Under the locks and an input guard: this build's reader version and
// manifest, no receipt yet, the operator's pins, three samples (100 ms, then
// 1 ms apart) equal to the pinned one and to each other with no local input
// and, where recorded, the same app and Space in front throughout; the run
// unchanged afterwards and the finished receipt valid; then writes the
// review's receipt once. Every refusal is JournalError::invalidProof; the
// steps' own errors pass on. Nothing is written unless every check passed.
QCoro::Task<void> review(const PinnedFullscreenReview& pinned, std::filesystem::path directory, std::string physicalUUID,
                         std::string pinsSHA, std::string observationSHA, std::string reviewerSHA, std::string manifest);

}  // namespace vantoro::PinnedFullscreenReviewSteps
