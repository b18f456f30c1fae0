#pragma once

#include <filesystem>
#include <string>

#include "native/SpacesRuntime/PinnedFullscreenRun.h"

namespace vantoro {

// The operator review that retires a held display teardown whose split stage stayed unknown, for the runs of its built-in table only, as its receipt "native-fullscreen-split-observed-retirement.json" is read.
//
// This is the read side. The table is empty in this build, so no run is
// admitted: the writer lock's pinned check refuses every run and a present
// receipt never counts as complete.
namespace NativeFullscreenSplitRetirementReview {

inline constexpr const char* kReceiptName = "native-fullscreen-split-observed-retirement.json";

const PinnedFullscreenRun::Table& pinnedRuns();
bool admitsRun(const std::string& run);

// The writer lock's check of a run under this review with the pin of its
// teardown journal: JournalError::invalidProof for a run outside the table.
void requireOriginal(const std::filesystem::path& directory, const std::string& sha);

// False without the receipt; a present one is refused (see PinnedFullscreenRun).
bool completed(const std::filesystem::path& directory);

}  // namespace NativeFullscreenSplitRetirementReview
}  // namespace vantoro
