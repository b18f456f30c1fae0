#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/encoding/JsonFields.h"

namespace vantoro {

// What "desktop-fit-failure.json" keeps of the all-desktop tiling pass that
// stopped on a doubt, for the operator who reviews the held run: a map of
// text to text, written once in the run directory and never replaced, so the
// first failure of a run is the one it shows.
struct DesktopFitFailure {
    static constexpr const char* kFileName = "desktop-fit-failure.json";

    std::string operation;  // "tile", "refit" or "continuation"
    std::string error;      // the error's own sentence
    uint32_t display = 0;
    uint64_t original = 0;            // the Space the visit started on
    std::optional<uint64_t> current;  // the display's Space after the failure; absent when unreadable
    size_t visits = 0;                // selections recorded in "desktop-visits.json"
    bool selectionUnknown = false;    // that journal holds an unknown visit or unfinished restore
    size_t frames = 0;                // frame intents the visit wrote

    bool operator==(const DesktopFitFailure&) const = default;

    // Every value as text: numbers in decimal, Booleans "true" or "false", an
    // unreadable current Space "unreadable".
    platform::JsonFields::OrderedJson toJson() const;
    // Creates the file in `run` once (ReceiptFiles::write); its errors are
    // thrown, an existing file as JournalError::recoveryOnly.
    void write(const std::filesystem::path& run) const;
};

}  // namespace vantoro
