#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownLedger.h"
#include "native/SpacesRuntime/retirements/FullscreenRetirementReceipt.h"
#include "native/SpacesRuntime/retirements/PinnedFullscreenReviewPolicy.h"
#include "native/SpacesRuntime/retirements/PinnedFullscreenRun.h"

namespace vantoro {

// One of the pinned fullscreen reviews, which retire a held display teardown
// for the runs of their built-in tables only (`PinnedIncidents`). The reviews
// differ by their policy; everything else is this engine.
//
// This is the read side: the run's context, the writer lock's pinned check,
// the rules of one sample, and the receipt's validation and reader. The
// operator's inspection and review, which take the locks, are
// `retiring/PinnedFullscreenReviewSteps`.
class PinnedFullscreenReview {
public:
    using Observation = NativeOwnedDisplayObservedRetirement::Observation;
    using Pins = std::map<std::string, std::string>;

    // What a pinned run holds, read from its files and checked against its row.
    struct Context {
        Ledger source;
        NativeOwnedDisplayPreparation preparation;
        NativeFullscreenTeardownLedger teardown;
        Pins pins;
    };

    // Whether a sample's source app must still run as the recorded process:
    // asked while observing, not of the reads a stored receipt keeps.
    enum class SourceProcess { checked, notChecked };

    explicit PinnedFullscreenReview(PinnedFullscreenReviewPolicy policy);

    const PinnedFullscreenReviewPolicy& policy() const { return policy_; }
    const char* receiptName() const { return policy_.receiptName; }

    // The table is not empty and holds `run` exactly (letter case counts).
    bool admitsRun(const std::string& run) const;

    // The run's row (JournalError::invalidProof without one), its directory
    // holding exactly the pinned files beside ".writer-lock" and this review's
    // receipt (JournalError::unresolved otherwise), each pinned file with its
    // digest, the armed owned display of the row on the pinned physical
    // display, the teardown in this review's state and bound to that display
    // and source (JournalError::invalidProof otherwise), and 1 to 8 confirmed
    // navigations of that source (JournalError::unresolved otherwise). The
    // errors of the reads and decoders pass through.
    Context context(const std::filesystem::path& directory) const;
    // The writer lock's check of a run under this review: its row's teardown
    // pin equals `sha256` (JournalError::invalidProof otherwise) and its context loads.
    void requireOriginal(const std::filesystem::path& directory, const std::string& sha256) const;
    // The row's digest of the run's teardown journal, which the writer lock is
    // taken with for this review (empty when the row has none);
    // JournalError::invalidProof for a run outside the table.
    std::string teardownPin(const std::filesystem::path& directory) const;

    // One sample for the physical display `uuid` (the pinned one): the shared
    // retirement rules and this review's own; JournalError::invalidProof.
    void validateRead(const Observation& read, const NativeOwnedDisplayPreparation& preparation, const std::string& uuid,
                      SourceProcess process) const;
    // The reviewer's manifest with the sources this review requires.
    void validateManifest(std::string_view bytes) const;
    // Every check a stored receipt must pass against the run as it is now and
    // the host `currentHostUUID`; JournalError::invalidProof.
    void validate(const FullscreenRetirementReceipt& receipt, const std::filesystem::path& directory,
                  const std::string& currentHostUUID) const;
    // False without the receipt; true when it validates; an error otherwise
    // (its bytes changing between two reads: JournalError::unresolved).
    bool completed(const std::filesystem::path& directory) const;

    // The digest an operator pins for a row's pins: the canonical encoding's SHA-256.
    static std::string pinsHash(const Pins& pins);

private:
    const PinnedFullscreenRun& row(const std::filesystem::path& directory) const;
    void requireSourceInPlace(const Observation& read, const NativeOwnedDisplayBinding& binding, SourceProcess process) const;
    void requireSourceEnded(const Observation& read, const NativeOwnedDisplayBinding& binding) const;

    PinnedFullscreenReviewPolicy policy_;
};

}  // namespace vantoro
