#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/retirements/FullscreenRetirementReceipt.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownLedger.h"
#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"
#include "native/SpacesRuntime/NativeOwnedDisplayPreparation.h"

namespace vantoro {

// The automatic retirement of a held display teardown whose owner and private
// display are proven gone, as its receipt
// "native-fullscreen-automatic-retirement.json" is read, and the pending files
// its publication may leave behind.
//
// This is the read side: observing the desktop and publishing the receipt
// belong to the retirement run at access start, which is not part of this build.
namespace NativeFullscreenAutomaticRetirement {

inline constexpr const char* kReceiptName = "native-fullscreen-automatic-retirement.json";
inline constexpr int64_t kMinimumReader = 108;
inline constexpr const char* kDisposition = "observed-original-holder-and-owned-surface-absent-authority-retired";
inline constexpr const char* kHistoricalOutcome = "original-display-teardown-outcomes-held-unverified-preserved";

// The one kind of run this retirement may retire, read from its files.
struct Context {
    Ledger source;
    NativeOwnedDisplayPreparation preparation;
    NativeFullscreenTeardownLedger teardown;
    std::map<std::string, std::string> pins;
};

// The retirable held teardown: exactly the expected files, an armed owned
// display recorded on this machine for reader 108, a held teardown of exactly
// that display that gave up its source, and 1 to 8 confirmed navigations of
// that source. JournalError::unresolved or invalidProof (or the error of a
// read or check it calls) otherwise.
Context context(const std::filesystem::path& directory);

// One observation as the retirement accepts it: the shared retirement rules,
// and the physical display `uuid` the only display online with every Space on it.
void validateRead(const NativeOwnedDisplayObservedRetirement::Observation& read, const NativeOwnedDisplayPreparation& preparation,
                  const std::string& uuid);
// The reviewer's manifest with the seven sources the receipt vouches for.
void validateManifest(std::string_view bytes);
void validate(const FullscreenRetirementReceipt& receipt, const std::filesystem::path& directory, const std::string& currentHostUUID);
// False without a receipt; true when it validates against the run as it is now
// and this machine; an error otherwise (never "not retired").
bool completed(const std::filesystem::path& directory);

}  // namespace NativeFullscreenAutomaticRetirement
}  // namespace vantoro
