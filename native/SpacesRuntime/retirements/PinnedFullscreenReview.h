#pragma once

#include <filesystem>
#include <string>

#include "native/SpacesRuntime/retirements/PinnedFullscreenRun.h"

namespace vantoro {

// One of the pinned fullscreen reviews, which retire a held display teardown
// for the runs of their built-in tables only. The reviews differ in their
// receipt's name, whether it records what was in front, and their table;
// everything else is this engine.
//
// This is the read side. A table is empty in this build (it has no recorded
// incidents): a review admits no run, the writer lock's pinned check refuses
// every run and a present receipt never counts as complete. A row would need
// the review's context checks, which are not built, so a listed run is
// refused with JournalError::unresolved.
class PinnedFullscreenReview {
public:
    // Whether the receipt carries `foreground` among its keys.
    enum class Foreground { absent, recorded };

    PinnedFullscreenReview(const char* receiptName, Foreground foreground, PinnedFullscreenRun::Table table);

    const char* receiptName() const { return receiptName_; }

    // The table is not empty and holds `run` exactly (letter case counts).
    bool admitsRun(const std::string& run) const;
    // The writer lock's check of a run under this review with the pin of its
    // teardown journal: JournalError::invalidProof for a run outside the table.
    void requireOriginal(const std::filesystem::path& directory, const std::string& sha256) const;
    // The receipt reader: false without the receipt; a present receipt is read
    // strictly, must have exactly its keys and decode, the host must be known,
    // and the run is then judged against the table as `requireOriginal` does.
    bool completed(const std::filesystem::path& directory) const;

private:
    [[noreturn]] void refuse(const std::filesystem::path& directory) const;

    const char* receiptName_;
    Foreground foreground_;
    PinnedFullscreenRun::Table table_;
};

}  // namespace vantoro
