#pragma once

#include <cstdint>
#include <string>

namespace vantoro::NativeDesktopVisitUnarmedRetirement {

// What the operator hands the unarmed-return retirement: the four file pins
// of the inspection's "unarmedChild", this build's manifest hash, and the
// inspection's current Space and observation hash.
struct UnarmedReturnPins {
    std::string reviewSHA;
    std::string requestSHA;
    std::string visitsSHA;
    std::string intentsSHA;
    std::string reviewerSHA;
    uint64_t current = 0;
    std::string observationSHA;
};

}  // namespace vantoro::NativeDesktopVisitUnarmedRetirement
