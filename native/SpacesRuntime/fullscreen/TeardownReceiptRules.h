#pragma once

#include <cstddef>
#include <filesystem>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenReleaseRetirement.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"

// The rules of the two operator receipts of a held display teardown that do
// not read the receipt's file: shared by their validation and by the
// settlements that write them, so that nothing is written that its own
// validation would refuse.
namespace vantoro::TeardownReceiptRules {

inline constexpr size_t kReads = 3;
// The most seconds between consecutive reads of a receipt.
inline constexpr double kMaxReadSpacing = 5.0;

// What the release retirement receipt must hold beside the journal's digest
// and binding: format 1, the relinquished disposition with the release
// unknown and the source absent, nothing verified, the binding's build as the
// reviewer's with a well-formed manifest digest, and exactly three reads of
// the physical display alone in the binding's mode and bounds, stamped
// increasing at most 5 s apart on one current Space, each with a census of 1
// to 8,192 windows (JournalError::invalidProof).
void requireReleaseRetirementValue(const NativeFullscreenReleaseRetirement& receipt,
                                   const NativeFullscreenTeardownBinding& binding);

// The run's intent journal exists and, read under its lock, records no
// intent and no frame intent (JournalError::invalidProof); its opening
// errors pass through.
void requireNoRecordedEffects(const std::filesystem::path& directory);

}  // namespace vantoro::TeardownReceiptRules
