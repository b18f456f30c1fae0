#pragma once

#include <cstdint>
#include <string>

namespace vantoro {

// What the operator hands either census retirement: the inspection's pins of
// the census journal, the intent journal and the baseline, the manifest of
// the build that ran the census with its hash, this build's source hash, and
// the inspection's current Space and observation hash.
struct CensusRetirementPins {
    std::string visitSHA;  // of "desktop-census-visits.json"
    std::string intentsSHA;
    std::string baselineSHA;
    std::string originalManifest;  // bytes
    std::string originalSHA;
    std::string reviewerSHA;
    uint64_t current = 0;
    std::string observationSHA;
};

}  // namespace vantoro
