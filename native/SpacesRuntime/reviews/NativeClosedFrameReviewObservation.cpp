// The live observation that proves a frame intent's Finder window closed.
#include <algorithm>
#include <optional>
#include <string>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/types/AXError.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/WindowServer.h"

namespace vantoro::NativeClosedFrameReview {
namespace {

using platform::AXUIElement;
namespace AXError = platform::AXError;

constexpr double kMessagingTimeout = 0.15;
constexpr const char* kWindowNumberFunction = "_AXUIElementGetWindow";

std::optional<std::string> bundleOf(int32_t pid) {
    const auto application = platform::RunningApplication::withPid(pid);
    return application ? application->bundleIdentifier : std::nullopt;
}

// An application without a bundle identifier in front passes.
bool loginWindowInFront(const std::optional<platform::FrontmostApplication>& front) {
    return front && front->bundleIdentifier == platform::FrontmostApplication::kLoginWindow;
}

// The display of the frame intent's Space, which must be an ordinary Space of
// the observation.
uint32_t displayOf(const RawSpaceObservation& raw, uint64_t space) {
    const auto found =
        std::find_if(raw.spaces.begin(), raw.spaces.end(), [&](const Space& s) { return s.id == space && s.ordinary; });
    requireProof(found != raw.spaces.end());
    return found->display;
}

struct TextRead {
    std::string text;
    int32_t status = AXError::success;
};

// A text attribute as a row records it: empty when unread or not a text.
TextRead readText(const AXUIElement& element, const char* attribute) {
    const auto answer = platform::Accessibility::copyAttributeValue(element, attribute);
    const auto* text = answer.status == AXError::success ? std::get_if<std::string>(&answer.value) : nullptr;
    return TextRead{text ? *text : std::string(), answer.status};
}

// The role of the element's parent, when the parent reads as an element; a
// parent whose role cannot be read refuses.
std::string parentRoleOf(const platform::AXAnswer& parent) {
    const auto* element = parent.status == AXError::success ? std::get_if<AXUIElement>(&parent.value) : nullptr;
    if (!element) return {};
    const TextRead role = readText(*element, "AXRole");
    requireProof(role.status == AXError::success);
    return role.text;
}

// One element of the owner's window list. Failed reads of its own attributes
// are recorded for `admissible` to judge; only its parent's role and its
// process refuse here.
AXRow readRow(const AXUIElement& element, int32_t owner) {
    platform::Accessibility::setMessagingTimeout(element, kMessagingTimeout);
    AXRow row;
    row.idStatus = platform::WindowServer::axUIElementGetWindow(element, row.id);
    if (row.idStatus != AXError::success) row.id = 0;
    TextRead read = readText(element, "AXRole");
    row.role = read.text;
    row.roleStatus = read.status;
    read = readText(element, "AXSubrole");
    row.subrole = read.text;
    row.subroleStatus = read.status;
    read = readText(element, "AXDescription");
    row.description = read.text;
    row.descriptionStatus = read.status;
    const auto parent = platform::Accessibility::copyAttributeValue(element, "AXParent");
    row.parentStatus = parent.status;
    row.parentRole = parentRoleOf(parent);
    int32_t pid = 0;
    requireProof(platform::Accessibility::getPid(element, pid) == AXError::success && pid == owner);
    return row;
}

// The owner's accessibility window list, one row per element in list order.
std::vector<AXRow> readRows(int32_t owner) {
    requireProof(platform::WindowServer::resolves(kWindowNumberFunction));
    const AXUIElement application = platform::Accessibility::createApplication(owner);
    platform::Accessibility::setMessagingTimeout(application, kMessagingTimeout);
    const auto windows = platform::Accessibility::copyAttributeValue(application, "AXWindows");
    const auto* elements = windows.status == AXError::success ? std::get_if<std::vector<AXUIElement>>(&windows.value) : nullptr;
    requireProof(elements && elements->size() <= kMaximumRows);
    std::vector<AXRow> rows;
    for (const auto& element : *elements) rows.push_back(readRow(element, owner));
    return rows;
}

}  // namespace

Observation observe(const FrameIntent& frame, FrameSpaceRequirement requirement) {
    const Window& window = frame.window;
    requireProof(VTNativeSpaceBridge::processEpoch(window.pid) == window.processEpoch);
    requireProof(bundleOf(window.pid) == std::optional<std::string>(kFinderBundle));
    const auto front = platform::FrontmostApplication::current();
    requireProof(front.has_value() && !loginWindowInFront(front));
    requireProof(platform::Accessibility::isProcessTrusted());

    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    Observation observation;
    observation.window = window;
    observation.raw = adapter.rawObservation({});
    const uint32_t display = displayOf(observation.raw, frame.space);
    observation.current = VTNativeSpaceBridge::currentSpace(display);
    requireProof(requirement == FrameSpaceRequirement::anyCurrentSpace || observation.current == frame.space);
    observation.ax = readRows(window.pid);
    // The Finder may have quit during the pass: a bundle that no longer reads
    // cannot be recorded.
    const auto bundle = bundleOf(window.pid);
    requireProof(bundle.has_value());
    observation.bundle = *bundle;
    observation.frontPID = front->pid.value_or(0);
    admissible(observation);

    requireProof(adapter.rawObservation({}) == observation.raw);
    requireProof(VTNativeSpaceBridge::processEpoch(window.pid) == window.processEpoch);
    requireProof(VTNativeSpaceBridge::currentSpace(display) == observation.current);
    requireProof(!loginWindowInFront(platform::FrontmostApplication::current()));
    return observation;
}

}  // namespace vantoro::NativeClosedFrameReview
