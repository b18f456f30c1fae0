#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "native/SpacesRuntime/reviews/NativeDesktopVisitUnarmedRetirementRecords.h"

namespace vantoro::NativeDesktopVisitUnarmedRetirement {

inline constexpr const char* kHistoricalOutcome = "unknown";
inline constexpr const char* kRemainingAuthority = "relinquished";
inline constexpr const char* kPreparationOutcome = "may-have-changed-desktop-not-restored";

// The four file pins a retirement of the parent run `directory` needs
// ("parentReviewSHA256", "requestSHA256", "visitsSHA256", "intentsSHA256"):
// nothing without a review receipt, without its child run or once the child
// completed its return. A child that is not exactly unarmed fails with the
// file proof's error, as does any read.
std::optional<std::map<std::string, std::string>> pins(const std::filesystem::path& directory);

// The file proof: the parent's review is valid and hashes to `reviewSHA`; its
// child run is a private directory reached without links
// (JournalError::unsafeStorage) holding only the unarmed set and the
// retirement receipt; the request, the restore-visit journal and the child's
// "intents.json" hash to their pins, the request is the one the review allows
// (made by another process), the restore-visit journal never armed a visit
// and the child's journal is empty (JournalError::invalidProof otherwise). A
// missing or unsafe file is JournalError::unsafeStorage; decoding, listing
// and journal errors pass through.
Context context(const std::filesystem::path& directory, const std::string& reviewSHA, const std::string& requestSHA,
                const std::string& visitsSHA, const std::string& intentsSHA);

// The stored receipt check: the file proof with the receipt's own pins, then
// the receipt's fields against the parent's ledger and review, its
// observation admitted by the owner rule and its local authority a process
// other than the review's and the request's (JournalError::invalidProof).
Context validate(const Receipt& receipt, const std::filesystem::path& directory);

}  // namespace vantoro::NativeDesktopVisitUnarmedRetirement
