#include "native/SpacesRuntime/model/NativeSpaceFailureCase.h"

#include <optional>

#include "native/SpacesRuntime/model/RectText.h"

namespace vantoro {
namespace {

template <typename Number>
std::string numberOrNil(const std::optional<Number>& value) {
    return value ? std::to_string(*value) : "nil";
}

}  // namespace

std::string caseDescription(const NativeSpaceFailure& failure) {
    using Case = NativeSpaceFailure::Case;
    const std::string head = name(failure.value());
    const NativeSpaceFailure::Payload& p = failure.payload();
    switch (failure.value()) {
        case Case::ax: return head + "(name: \"" + p.text + "\", code: " + std::to_string(p.code) + ")";
        case Case::missionControlPreparation:
            return head + "(stage: " + std::to_string(p.stage) + ", code: " + std::to_string(p.code) + ")";
        case Case::censusEvidence: return head + "(\"" + p.text + "\")";
        case Case::censusIdentity:
        case Case::windowIdentity:
            return head + "(stage: " + std::to_string(p.stage) + ", window: " + numberOrNil(p.window) +
                   ", pid: " + numberOrNil(p.pid) + ")";
        case Case::frameInitialChanged:
        case Case::frameDispatchChanged:
            return head + "(expected: " + rectText(p.expected.rect()) + ", observed: " + rectText(p.observed.rect()) + ")";
        default: return head;
    }
}

}  // namespace vantoro
