#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"

namespace vantoro {

// What the two census retirements (a census whose return stayed unknown, and
// a census that recorded no visit) read of a run alike: its census journal and
// intent journal, and its one census baseline file.
namespace CensusRetirementRun {

inline constexpr const char* kBaselinePrefix = "census-baseline-";
inline constexpr const char* kBaselineSuffix = ".json";

// "census-baseline-" + a UUID + ".json".
bool isBaselineName(const std::string& name);

// The run's two journals as read for a census retirement.
struct Journals {
    DesktopVisitLedger ledger;
    std::string visitSHA256;    // of the bytes of "desktop-census-visits.json"
    std::string intentsSHA256;  // of the bytes of "intents.json"
    bool intentsEmpty = false;  // no intent and no frame intent
};

// Reads "desktop-census-visits.json", then "intents.json", with the guarded
// read; decodes the census journal (a platform::DecodingError passes through) and opens
// the run's journal, existing only (its errors pass through).
Journals readJournals(const std::filesystem::path& directory);

// The run directory's name parses as a UUID in either letter case.
bool namedByUuid(const std::filesystem::path& directory);

// The run's census baseline file, name to SHA-256 of its bytes. Every entry of
// the directory (hidden ones included) but ".writer-lock", the two journals
// and `receiptName` must be the one file "census-baseline-" + UUID + ".json",
// else JournalError::invalidProof; it is read with the guarded read.
std::map<std::string, std::string> baselineExtras(const std::filesystem::path& directory, std::string_view receiptName);

// The original source manifest a census receipt records: parsed without
// options (a platform::DecodingError passes through); whether it is an object of the
// realm with string-valued "files".
bool originalManifestAdmitted(std::string_view bytes);

}  // namespace CensusRetirementRun
}  // namespace vantoro
