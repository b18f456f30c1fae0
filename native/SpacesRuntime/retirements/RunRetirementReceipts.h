#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "native/SpacesRuntime/journal/RunRetirementCheck.h"

namespace vantoro {

// The write-once receipts by which a review or retirement ends a run's hold.
// A run whose receipt is complete accepts no further journal write, so the
// journal asks about them, in this order, before every commit.
//
// Each answer is three-way: false when the receipt does not exist, true when
// it exists and validates against the run and this machine, an error
// otherwise. An error never counts as "not retired". Each kind is answered by
// the reader of the retirement or review that writes it.
namespace RunRetirementReceipts {

enum class Kind {
    automaticTeardown,     // "native-fullscreen-automatic-retirement.json"
    sourceEnded,           // "native-fullscreen-source-ended-retirement.json"
    split,                 // "native-fullscreen-split-observed-retirement.json"
    normalization,         // "native-fullscreen-normalize-observed.json"
    ownedDisplayObserved,  // "owned-display-observed-retirement.json"
    ownerArrangement,      // "owner-current-arrangement-retirement.json"
};

// In the order the journal's commit asks them.
inline constexpr std::array<Kind, 6> kCommitOrder = {Kind::automaticTeardown, Kind::sourceEnded,
                                                     Kind::split,             Kind::normalization,
                                                     Kind::ownedDisplayObserved, Kind::ownerArrangement};

const char* fileName(Kind kind);

// `ledger` is the journal's persisted bytes (the owned-display retirement is
// validated against them). JournalError::unsafeStorage when the receipt path
// cannot be examined.
bool completed(Kind kind, const std::filesystem::path& directory, const std::optional<std::string>& ledger = std::nullopt);
// Whether any receipt ends the run's writes, asked in kCommitOrder; the first
// error is passed on.
bool anyCompleted(const std::filesystem::path& directory, const std::optional<std::string>& ledger = std::nullopt);
// The check every journal of a run is opened with: `anyCompleted`, and the
// owner-arrangement retirement.
RunRetirementCheck check();

}  // namespace RunRetirementReceipts
}  // namespace vantoro
