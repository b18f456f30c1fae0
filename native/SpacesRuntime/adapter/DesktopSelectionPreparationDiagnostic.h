#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace vantoro {

// Why the preparation of a desktop selection held before any target was
// selected: the step, the current Space before and as observed, and which
// comparisons of the desktops still held.
class DesktopSelectionPreparationDiagnostic : public std::exception {
public:
    DesktopSelectionPreparationDiagnostic(std::string stage, uint64_t beforeCurrent, uint64_t observedCurrent,
                                          bool orderUnchanged, bool descriptorsUnchanged, bool compatibilityUnchanged,
                                          std::optional<bool> axListStable);

    const std::string& stage() const { return stage_; }
    uint64_t beforeCurrent() const { return beforeCurrent_; }
    uint64_t observedCurrent() const { return observedCurrent_; }
    bool orderUnchanged() const { return orderUnchanged_; }
    bool descriptorsUnchanged() const { return descriptorsUnchanged_; }
    bool compatibilityUnchanged() const { return compatibilityUnchanged_; }
    // Absent when the accessibility list was not sampled.
    std::optional<bool> axListStable() const { return axListStable_; }

    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string stage_;
    uint64_t beforeCurrent_;
    uint64_t observedCurrent_;
    bool orderUnchanged_;
    bool descriptorsUnchanged_;
    bool compatibilityUnchanged_;
    std::optional<bool> axListStable_;
    std::string description_;
};

}  // namespace vantoro
