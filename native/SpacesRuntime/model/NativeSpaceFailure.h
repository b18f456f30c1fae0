#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "native/SpacesRuntime/model/FrameBox.h"

namespace vantoro {

// The error of every Spaces adapter operation and of the single-writer lock.
// Each case has one fixed English sentence (`errorDescription()`), which is
// what the user sees; callers decide on the case, never on the text.
class NativeSpaceFailure : public std::exception {
public:
    enum class Case {
        ax,
        missionControlPreparation,
        censusEvidence,
        censusIdentity,
        windowIdentity,
        frameInitialChanged,
        frameDispatchChanged,
        disabled,
        unsupported,
        ambiguous,
        cancelled,
        unknown,
        identityChanged,
        capacity,
        censusTimedOut,
        incompleteCensus,
        setupNotDispatched,
        missionControlUnavailable,
    };

    // What the first seven cases carry; the other cases carry nothing.
    struct Payload {
        std::string text;               // ax: the attribute or element; censusEvidence: the evidence
        int64_t stage = 0;              // missionControlPreparation, censusIdentity, windowIdentity
        int32_t code = 0;               // ax, missionControlPreparation
        std::optional<uint32_t> window;  // censusIdentity (optional), windowIdentity
        std::optional<int32_t> pid;      // censusIdentity (optional), windowIdentity
        FrameBox expected;              // frame cases
        FrameBox observed;

        bool operator==(const Payload&) const = default;
    };

    // A case without payload.
    explicit NativeSpaceFailure(Case value);

    // Throws a NativeSpaceFailure of `refusal` unless `condition` holds.
    static void require(bool condition, Case refusal) {
        if (!condition) throw NativeSpaceFailure(refusal);
    }

    static NativeSpaceFailure ax(std::string name, int32_t code);
    static NativeSpaceFailure missionControlPreparation(int64_t stage, int32_t code);
    static NativeSpaceFailure censusEvidence(std::string evidence);
    static NativeSpaceFailure censusIdentity(int64_t stage, std::optional<uint32_t> window, std::optional<int32_t> pid);
    static NativeSpaceFailure windowIdentity(int64_t stage, uint32_t window, int32_t pid);
    static NativeSpaceFailure frameInitialChanged(const FrameBox& expected, const FrameBox& observed);
    static NativeSpaceFailure frameDispatchChanged(const FrameBox& expected, const FrameBox& observed);

    Case value() const { return value_; }
    const Payload& payload() const { return payload_; }

    // The user's sentence of this case.
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const NativeSpaceFailure& other) const { return value_ == other.value_ && payload_ == other.payload_; }
    bool operator==(Case other) const { return value_ == other; }

private:
    NativeSpaceFailure(Case value, Payload payload);

    Case value_;
    Payload payload_;
    std::string description_;
};

// The case's name as written in the enumeration ("identityChanged"): how an
// operator's report names the error beside its sentence.
const char* name(NativeSpaceFailure::Case value);

}  // namespace vantoro
