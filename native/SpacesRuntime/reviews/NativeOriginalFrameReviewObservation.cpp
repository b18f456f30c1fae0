// The live proof that a frame intent's window stands where its intent says.
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReviewObservation.h"

#include <algorithm>
#include <optional>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"
#include "platform/types/AXError.h"

namespace vantoro::NativeOriginalFrameReview {
namespace {

using platform::AXUIElement;
namespace AXError = platform::AXError;

constexpr double kMessagingTimeout = 0.15;
constexpr size_t kMaximumAXWindows = 64;
constexpr size_t kMaximumListRows = 8192;

// The Spaces and the windows that belong to at least one of them.
Snapshot desktop(const NativeSpaceAdapter& adapter) {
    const RawSpaceObservation raw = adapter.rawObservation({});
    Snapshot snapshot{raw.spaces, raw.validated()};
    std::erase_if(snapshot.membership, [](const auto& entry) { return entry.second.empty(); });
    return snapshot;
}

// The display of the intent's Space: the first ordinary Space of that id.
uint32_t displayOf(const Snapshot& snapshot, uint64_t space) {
    const auto found =
        std::find_if(snapshot.spaces.begin(), snapshot.spaces.end(), [&](const Space& s) { return s.id == space && s.ordinary; });
    requireProof(found != snapshot.spaces.end());
    return found->display;
}

// A successful read with a value; anything else refuses.
platform::AXValue present(const AXUIElement& element, const char* attribute) {
    platform::AXAnswer answer = platform::Accessibility::copyAttributeValue(element, attribute);
    requireProof(answer.status == AXError::success && !std::holds_alternative<std::monostate>(answer.value));
    return std::move(answer.value);
}

template <typename Value>
Value presentAs(const AXUIElement& element, const char* attribute) {
    const platform::AXValue value = present(element, attribute);
    const auto* typed = std::get_if<Value>(&value);
    requireProof(typed != nullptr);
    return *typed;
}

// The owner's one accessibility element of the window.
AXUIElement windowElement(const Window& window) {
    const AXUIElement application = platform::Accessibility::createApplication(window.pid);
    platform::Accessibility::setMessagingTimeout(application, kMessagingTimeout);
    const auto elements = presentAs<std::vector<AXUIElement>>(application, "AXWindows");
    requireProof(elements.size() <= kMaximumAXWindows);
    std::vector<AXUIElement> matching;
    std::copy_if(elements.begin(), elements.end(), std::back_inserter(matching),
                 [&](const AXUIElement& element) { return VTNativeSpaceBridge::windowIdentifier(element) == window.id; });
    requireProof(matching.size() == 1);
    const AXUIElement element = matching.front();
    platform::Accessibility::setMessagingTimeout(element, kMessagingTimeout);
    int32_t pid = 0;
    requireProof(platform::Accessibility::getPid(element, pid) == AXError::success && pid == window.pid);
    return element;
}

// An ordinary standard window, not in full screen and not minimised, and its
// frame as its position and size give it.
FrameBox standardWindowFrame(const AXUIElement& element) {
    requireProof(presentAs<std::string>(element, "AXRole") == "AXWindow");
    requireProof(presentAs<std::string>(element, "AXSubrole") == "AXStandardWindow");
    requireProof(!presentAs<bool>(element, "AXFullScreen"));
    // Every read is made before any value is judged, in the order the proof names.
    const platform::AXAnswer position = platform::Accessibility::copyAttributeValue(element, "AXPosition");
    const platform::AXAnswer size = platform::Accessibility::copyAttributeValue(element, "AXSize");
    const platform::AXAnswer minimized = platform::Accessibility::copyAttributeValue(element, "AXMinimized");
    requireProof(position.status == AXError::success && size.status == AXError::success && minimized.status == AXError::success);
    const auto* point = std::get_if<platform::Point>(&position.value);
    const auto* extent = std::get_if<platform::Size>(&size.value);
    const auto* minimised = std::get_if<bool>(&minimized.value);
    requireProof(point && extent && minimised && !*minimised);
    return FrameBox::from(Rect{point->x, point->y, extent->width, extent->height});
}

// The window server's one row of the window reports the same owner, layer 0
// and exactly the frame accessibility read.
void requireServerFrame(const Window& window, const FrameBox& observed) {
    const auto rows = platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0);
    requireProof(rows && rows->is_array() && rows->size() <= kMaximumListRows);
    requireProof(std::all_of(rows->begin(), rows->end(), [](const nlohmann::json& row) { return row.is_object(); }));
    std::vector<const nlohmann::json*> listed;
    for (const auto& row : *rows) {
        if (platform::WindowInfo::number(row) == window.id) listed.push_back(&row);
    }
    requireProof(listed.size() == 1);
    const nlohmann::json& row = *listed.front();
    requireProof(platform::WindowInfo::ownerPid(row) == window.pid && platform::WindowInfo::layer(row) == 0);
    const auto bounds = platform::WindowInfo::bounds(row);
    requireProof(bounds.has_value());
    const FrameBox server = FrameBox::from(Rect{bounds->x, bounds->y, bounds->width, bounds->height});
    requireProof(ReceiptFiles::encode(server.toJson()) == ReceiptFiles::encode(observed.toJson()));
}

}  // namespace

FrameObservation observeFrame(const std::string& ledger, const FrameIntent& frame, ReviewKind kind) {
    const Window& window = frame.window;
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    const Snapshot first = desktop(adapter);
    const auto member = first.membership.find(window);
    requireProof(member != first.membership.end() && member->second == std::set<uint64_t>{frame.space});
    const uint32_t display = displayOf(first, frame.space);
    requireProof(VTNativeSpaceBridge::currentSpace(display) == frame.space);
    requireProof(VTNativeSpaceBridge::processEpoch(window.pid) == window.processEpoch);
    requireProof(platform::Accessibility::isProcessTrusted());

    const AXUIElement element = windowElement(window);
    const FrameBox observed = standardWindowFrame(element);
    requireProof(admissibleFrame(observed, frame.original, kind));
    requireServerFrame(window, observed);
    requireProof(VTNativeSpaceBridge::membership(window.id) == std::vector<uint64_t>{frame.space});
    requireProof(VTNativeSpaceBridge::processEpoch(window.pid) == window.processEpoch);

    requireProof(desktop(adapter) == first);
    requireProof(VTNativeSpaceBridge::currentSpace(display) == frame.space);
    return FrameObservation{ledger, first, frame.space, observed};
}

}  // namespace vantoro::NativeOriginalFrameReview
