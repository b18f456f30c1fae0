
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/types/AXError.h"
#include "platform/mac/Accessibility.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using platform::AXAnswer;
using platform::AXUIElement;

constexpr double kApplicationTimeout = 0.15;
constexpr double kReadTimeout = 0.05;
constexpr double kWalkSeconds = 0.6;
constexpr int64_t kMaxDepth = 4;
constexpr size_t kMaxNodes = 128;
constexpr size_t kMaxChildren = 128;

// The report's numbers for the kind of value a display id was read as; scoped
// so that these common words stay out of the files compiled together with this one.
namespace DisplayType {
enum : int64_t { none = 0, number = 1, boolean = 2, text = 3, other = 4 };
}

int64_t textAnswerCode(const AXAnswer& answer, int64_t (*table)(std::string_view)) {
    if (answer.status != platform::AXError::success) return 0;
    const auto* value = std::get_if<std::string>(&answer.value);
    return value ? table(*value) : 0;
}

// An id a display can have: a whole number above 0 within 32 bits.
std::optional<uint32_t> displayIDOf(double value) {
    const auto id = NativeSpaceAdapter::wholeDisplayID(value);
    return id == 0u ? std::nullopt : id;
}

bool isElementList(const AXAnswer& answer) {
    if (std::holds_alternative<std::vector<AXUIElement>>(answer.value)) return true;
    // An empty list has no elements to tell its kind by.
    const auto* texts = std::get_if<std::vector<std::string>>(&answer.value);
    return texts && texts->empty();
}

// One walk over the Dock's tree, bounded in time, depth and size; every
// problem on the way becomes a number of the report.
class NumericWalk {
public:
    NumericWalk(MissionControlNumericReport& report, double deadline) : report_(report), deadline_(deadline) {}

    void visit(const AXUIElement& element, int64_t depth) {
        if (depth > kMaxDepth || full()) {
            report_.truncated = true;
            return;
        }
        const auto listed = read(element, "AXChildren");
        if (listed.status != platform::AXError::success || !isElementList(listed)) {
            if (report_.childrenError == 0) report_.childrenError = listed.status != 0 ? listed.status : -1;
            return;
        }
        const auto* elements = std::get_if<std::vector<AXUIElement>>(&listed.value);
        if (!elements) return;
        const size_t count = std::min(elements->size(), kMaxChildren);
        for (size_t index = 0; index < count; ++index) {
            if (platform::Clock::current().uptimeSeconds() > deadline_ || full()) {
                report_.truncated = true;
                return;
            }
            const auto& child = (*elements)[index];
            const auto node = record(child, depth);
            const bool container = node.identifier != 0 && node.identifier != MissionControlNumericReport::kAddButton;
            if (container) visit(child, depth + 1);
        }
    }

private:
    bool full() const { return report_.nodes.size() >= kMaxNodes; }

    MissionControlNumericNode record(const AXUIElement& element, int64_t depth) {
        MissionControlNumericNode node;
        node.depth = depth;
        const auto identifier = read(element, "AXIdentifier");
        const auto role = read(element, "AXRole");
        node.identifier = textAnswerCode(identifier, MissionControlNumericReport::identifierCode);
        node.identifierError = identifier.status;
        node.role = textAnswerCode(role, MissionControlNumericReport::roleCode);
        node.roleError = role.status;
        node.displayError = platform::AXError::noValue;
        if (node.identifier == MissionControlNumericReport::kDisplayGroup) readDisplay(element, node);
        report_.nodes.push_back(node);
        return node;
    }

    void readDisplay(const AXUIElement& element, MissionControlNumericNode& node) {
        const auto answer = read(element, "AXDisplayID");
        node.displayError = answer.status;
        node.displayType = DisplayType::none;
        if (const auto* value = std::get_if<double>(&answer.value)) {
            node.displayType = DisplayType::number;
            node.displayID = displayIDOf(*value);
        } else if (std::holds_alternative<bool>(answer.value)) {
            node.displayType = DisplayType::boolean;
        } else if (std::holds_alternative<std::string>(answer.value)) {
            node.displayType = DisplayType::text;
        } else if (!std::holds_alternative<std::monostate>(answer.value)) {
            node.displayType = DisplayType::other;
        }
    }

    // A read past the deadline is not sent; it counts as one that could not complete.
    AXAnswer read(const AXUIElement& element, const std::string& attribute) {
        if (platform::Clock::current().uptimeSeconds() >= deadline_) {
            report_.truncated = true;
            return AXAnswer{platform::AXError::cannotComplete, {}};
        }
        platform::Accessibility::setMessagingTimeout(element, kReadTimeout);
        return platform::Accessibility::copyAttributeValue(element, attribute);
    }

    MissionControlNumericReport& report_;
    double deadline_;
};

}  // namespace

MissionControlNumericReport NativeSpaceAdapter::missionControlNumericReport() const {
    if (!platform::Accessibility::isProcessTrusted()) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
    const auto docks = VTNativeSpaceBridge::dockIdentities().value_or(std::vector<VTDockIdentity>{});
    MissionControlNumericReport report;
    report.dockCount = static_cast<int64_t>(docks.size());
    if (docks.size() != 1) return report;
    const int32_t pid = verifiedDockPID(docks.front());
    const auto application = platform::Accessibility::createApplication(pid);
    platform::Accessibility::setMessagingTimeout(application, kApplicationTimeout);
    NumericWalk walk(report, platform::Clock::current().uptimeSeconds() + kWalkSeconds);
    walk.visit(application, 0);
    return report;
}

}  // namespace vantoro
