#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "native/SpacesRuntime/FrameBox.h"
#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/RawSpaceObservation.h"
#include "native/SpacesRuntime/Window.h"
#include "platform/Uuid.h"

namespace vantoro {

// The owner's recorded decision to keep the present windows of the one
// built-in interrupted arrangement run, as its receipt
// "owner-current-arrangement-retirement.json" is read. A run with a complete
// retirement has no active intents, accepts no journal write and its visit
// journals no longer hold.
//
// This is the read side. The pinned run is this build's own incident record;
// no other run directory is admitted.
namespace NativeOwnerArrangementRetirement {

inline constexpr const char* kReceiptName = "owner-current-arrangement-retirement.json";
inline constexpr const char* kPinnedRun = "A978E21B-5236-4C5D-A176-B176392ACAAD";
inline constexpr const char* kPinnedJournalRun = "17B5F778-07B5-4863-9D67-E3AF64E1402F";
inline constexpr const char* kPinnedLedgerSHA256 = "d85de172f1aa803511b9809a2ea0e91d047740053896b05b6700aa03d0b8420c";
inline constexpr const char* kPinnedPriorEmptyVisitsSHA256 = "c667a2d53dbe75c0968bcf2c0ce733a3972a654300e429c708e555bb86048876";

// The nine files the pinned run directory holds besides the receipt.
const std::set<std::string>& originalFiles();

struct CurrentWindow {
    Window window;
    FrameBox frame;

    static CurrentWindow fromJson(const JsonFields::Json& json);
};

// The present arrangement of the run's windows, as the receipt stores it.
struct Observation {
    RawSpaceObservation raw;
    std::vector<CurrentWindow> windows;
    std::vector<uint32_t> absentIDs;
    uint32_t display = 0;
    uint64_t current = 0;
    int32_t frontPID = 0;

    static Observation fromJson(const JsonFields::Json& json);
};

struct Receipt {
    int64_t format = 0;
    platform::Uuid parentRun;
    platform::Uuid journalRun;
    std::string ledgerSHA256;
    std::string priorEmptyVisitsSHA256;
    std::map<std::string, std::string> fingerprints;
    std::string reviewerSourceManifest;  // bytes
    std::string reviewerSourceSHA256;
    std::string osBuild;
    LocalSpaceAuthority local;
    std::string decision;
    std::string historicalOutcome;
    std::string preflightPreparationOutcome;
    std::string currentAuthority;
    Observation observation;
    std::string observationSHA256;

    // All sixteen keys are required; others are ignored.
    static Receipt fromJson(const JsonFields::Json& json);
};

// The SHA-256 of every file of the run but the receipt. The directory must be
// a run directory (JournalError::unsafeStorage otherwise) named by the pinned
// run and hold exactly the original files (JournalError::invalidProof).
std::map<std::string, std::string> fingerprints(const std::filesystem::path& directory);

// The run's fingerprints checked against the pinned digests of its journal and
// its restore visits (JournalError::unresolved). The further checks of the
// pinned run (its journals' history and its current-closure receipt) need the
// current-closure review, which this build does not have: a run that passes
// the pins is refused with JournalError::unresolved, so its hold stays.
std::map<std::string, std::string> context(const std::filesystem::path& directory);

// False when the run has no receipt (one lstat, nothing else read); true when
// the receipt validates against the run; an error otherwise.
bool completed(const std::filesystem::path& directory);

}  // namespace NativeOwnerArrangementRetirement
}  // namespace vantoro
