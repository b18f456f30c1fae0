#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

#include <utility>

#include "platform/encoding/CharacterPrefix.h"

namespace vantoro {
namespace {

constexpr size_t kEvidenceCharacters = 1024;

template <typename T>
std::string orNone(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "none";
}

std::string describe(NativeSpaceFailure::Case value, const NativeSpaceFailure::Payload& payload) {
    using Case = NativeSpaceFailure::Case;
    switch (value) {
        case Case::ax: return payload.text + " could not be read (AX " + std::to_string(payload.code) + ").";
        case Case::missionControlPreparation:
            return "Mission Control verification failed (stage " + std::to_string(payload.stage) + ", code " +
                   std::to_string(payload.code) + ").";
        case Case::censusEvidence: return "Desktop census is incomplete. " + platform::characterPrefix(payload.text, kEvidenceCharacters);
        case Case::censusIdentity:
            return "Window census changed (stage " + std::to_string(payload.stage) + ", id " + orNone(payload.window) + ", pid " +
                   orNone(payload.pid) + "). Local details were kept.";
        case Case::windowIdentity:
            return "Exact window verification failed (stage " + std::to_string(payload.stage) + ", id " + orNone(payload.window) +
                   ", pid " + orNone(payload.pid) + "). No identity authority was relaxed.";
        case Case::frameInitialChanged: return "The window geometry changed before its first frame write. No frame write was issued.";
        case Case::frameDispatchChanged:
            return "The window geometry changed before its next frame write. No further frame write was issued.";
        case Case::disabled: return "Native desktop effects are off until a local action enables them.";
        case Case::unsupported: return "The required native desktop capability could not be verified.";
        case Case::ambiguous: return "Mission Control desktop elements are ambiguous.";
        case Case::cancelled: return "Desktop arrangement yielded to input or a changed operation.";
        case Case::unknown: return "A desktop effect was not confirmed. It will not be replayed.";
        case Case::identityChanged: return "The exact window or process identity changed.";
        case Case::capacity: return "The two-window layout could not fit or exceeded its finite operation bound.";
        case Case::censusTimedOut: return "The complete window census exceeded its three-second bound.";
        case Case::incompleteCensus: return "Some ordinary app windows could not be matched to exact AX window IDs.";
        case Case::setupNotDispatched: return "Desktop setup stopped before any window move was sent. No move was retried.";
        case Case::missionControlUnavailable: return "Mission Control is no longer available for this desktop action.";
    }
    return {};
}

}  // namespace

NativeSpaceFailure::NativeSpaceFailure(Case value) : NativeSpaceFailure(value, Payload{}) {}

NativeSpaceFailure::NativeSpaceFailure(Case value, Payload payload)
    : value_(value), payload_(std::move(payload)), description_(describe(value_, payload_)) {}

NativeSpaceFailure NativeSpaceFailure::ax(std::string name, int32_t code) {
    Payload payload;
    payload.text = std::move(name);
    payload.code = code;
    return NativeSpaceFailure(Case::ax, std::move(payload));
}

NativeSpaceFailure NativeSpaceFailure::missionControlPreparation(int64_t stage, int32_t code) {
    Payload payload;
    payload.stage = stage;
    payload.code = code;
    return NativeSpaceFailure(Case::missionControlPreparation, std::move(payload));
}

NativeSpaceFailure NativeSpaceFailure::censusEvidence(std::string evidence) {
    Payload payload;
    payload.text = std::move(evidence);
    return NativeSpaceFailure(Case::censusEvidence, std::move(payload));
}

NativeSpaceFailure NativeSpaceFailure::censusIdentity(int64_t stage, std::optional<uint32_t> window, std::optional<int32_t> pid) {
    Payload payload;
    payload.stage = stage;
    payload.window = window;
    payload.pid = pid;
    return NativeSpaceFailure(Case::censusIdentity, std::move(payload));
}

NativeSpaceFailure NativeSpaceFailure::windowIdentity(int64_t stage, uint32_t window, int32_t pid) {
    Payload payload;
    payload.stage = stage;
    payload.window = window;
    payload.pid = pid;
    return NativeSpaceFailure(Case::windowIdentity, std::move(payload));
}

NativeSpaceFailure NativeSpaceFailure::frameInitialChanged(const FrameBox& expected, const FrameBox& observed) {
    Payload payload;
    payload.expected = expected;
    payload.observed = observed;
    return NativeSpaceFailure(Case::frameInitialChanged, std::move(payload));
}

NativeSpaceFailure NativeSpaceFailure::frameDispatchChanged(const FrameBox& expected, const FrameBox& observed) {
    Payload payload;
    payload.expected = expected;
    payload.observed = observed;
    return NativeSpaceFailure(Case::frameDispatchChanged, std::move(payload));
}

const char* name(NativeSpaceFailure::Case value) {
    using Case = NativeSpaceFailure::Case;
    switch (value) {
        case Case::ax: return "ax";
        case Case::missionControlPreparation: return "missionControlPreparation";
        case Case::censusEvidence: return "censusEvidence";
        case Case::censusIdentity: return "censusIdentity";
        case Case::windowIdentity: return "windowIdentity";
        case Case::frameInitialChanged: return "frameInitialChanged";
        case Case::frameDispatchChanged: return "frameDispatchChanged";
        case Case::disabled: return "disabled";
        case Case::unsupported: return "unsupported";
        case Case::ambiguous: return "ambiguous";
        case Case::cancelled: return "cancelled";
        case Case::unknown: return "unknown";
        case Case::identityChanged: return "identityChanged";
        case Case::capacity: return "capacity";
        case Case::censusTimedOut: return "censusTimedOut";
        case Case::incompleteCensus: return "incompleteCensus";
        case Case::setupNotDispatched: return "setupNotDispatched";
        case Case::missionControlUnavailable: return "missionControlUnavailable";
    }
    return "unknown";
}

}  // namespace vantoro
