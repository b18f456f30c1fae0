#include "native/App/capcut/CapCutWindowAccess.h"

#include <exception>
#include <string>
#include <vector>

#include "native/App/activelayout/SourceOverflowBaseline.h"
#include "native/App/layout/NativeLayoutWindows.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/capcut/CapCutWindowObservation.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTCurrentSpace.h"
#include "native/bridge/VTWindowIdentifier.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/WindowInfo.h"

namespace vantoro::CapCutWindowAccess {
namespace {

using platform::AXUIElement;
namespace Accessibility = platform::Accessibility;

bool sameProcess(int32_t pid, uint64_t birth) { return NativeSpacesSession::diagnosticProcessEpoch(pid) == birth; }

std::optional<AXUIElement> elementAttribute(const AXUIElement& element, const std::string& attribute) {
    auto answer = Accessibility::copyAttributeValue(element, attribute);
    const auto* value = std::get_if<AXUIElement>(&answer.value);
    if (answer.status != platform::AXError::success || !value) return std::nullopt;
    return *value;
}

std::optional<std::string> textAttribute(const AXUIElement& element, const std::string& attribute) {
    const auto answer = Accessibility::copyAttributeValue(element, attribute);
    const auto* value = std::get_if<std::string>(&answer.value);
    if (answer.status != platform::AXError::success || !value) return std::nullopt;
    return *value;
}

std::optional<bool> booleanAttribute(const AXUIElement& element, const std::string& attribute) {
    const auto answer = Accessibility::copyAttributeValue(element, attribute);
    const auto* value = std::get_if<bool>(&answer.value);
    if (answer.status != platform::AXError::success || !value) return std::nullopt;
    return *value;
}

AXUIElement withWindowTimeout(AXUIElement element) {
    Accessibility::setMessagingTimeout(element, kWindowTimeout);
    return element;
}

// The main or focused window of the app when it is the window asked for.
std::optional<AXUIElement> selectedWindow(const AXUIElement& app, uint32_t window) {
    for (const char* attribute : {"AXMainWindow", "AXFocusedWindow"}) {
        const auto element = elementAttribute(app, attribute);
        if (element && VTWindowIdentifier(*element) == window) return withWindowTimeout(*element);
    }
    return std::nullopt;
}

// The one element of the app's "AXWindows" with that window number.
std::optional<AXUIElement> listedWindow(const AXUIElement& app, const CapCutRefreshIdentity& identity) {
    const auto answer = Accessibility::copyAttributeValue(app, "AXWindows");
    const auto* listed = std::get_if<std::vector<AXUIElement>>(&answer.value);
    if (answer.status != platform::AXError::success || !listed || listed->size() > kMostListedWindows) return std::nullopt;
    std::optional<AXUIElement> found;
    for (const auto& element : *listed) {
        if (VTWindowIdentifier(element) != identity.window) continue;
        if (found) return std::nullopt;
        found = element;
    }
    if (!found || !sameProcess(identity.pid, identity.birth)) return std::nullopt;
    return withWindowTimeout(*found);
}

std::optional<CapCutWindowState> readWindow(const CapCutRefreshIdentity& identity) {
    const auto element = resolve(identity);
    if (!element || !sameProcess(identity.pid, identity.birth) || VTWindowIdentifier(*element) != identity.window) {
        return std::nullopt;
    }
    const auto fullscreen = booleanAttribute(*element, "AXFullScreen");
    const auto frame = NativeLayoutWindows::frame(*element);
    if (!fullscreen || !frame || !SourceOverflowBaseline::finite(*frame)) return std::nullopt;
    return CapCutWindowState{*fullscreen, *frame};
}

// The window once more, for an action: readable first, then resolved.
std::optional<AXUIElement> actionable(const CapCutRefreshIdentity& identity) {
    if (!readWindow(identity)) return std::nullopt;
    return resolve(identity);
}

std::optional<bool> frontmost(const CapCutRefreshIdentity& identity) {
    const auto front = platform::FrontmostApplication::current();
    if (!front || !front->pid || !sameProcess(identity.pid, identity.birth)) return std::nullopt;
    return *front->pid == identity.pid;
}

bool alive(const CapCutRefreshIdentity& identity) { return sameProcess(identity.pid, identity.birth) && soleRow(identity); }

bool navigatedAway(const CapCutRefreshIdentity& identity) {
    const auto state = readWindow(identity);
    if (!state || !state->fullscreen) return false;
    const auto shown = presentation(identity);
    return shown && !shown->space.ordinary && !shown->selected();
}

// The window's Spaces in a validated raw reading, when it lists the window.
void addMembershipFields(const CapCutRefreshIdentity& identity, std::map<std::string, int64_t>& fields) {
    try {
        const NativeSpaceAdapter reader(NativeSpacePolicy::disabled, std::nullopt);
        const auto observation = reader.rawObservation({});
        const auto membership = observation.validated();
        const auto found = membership.find(Window{identity.window, identity.pid, identity.birth});
        if (found == membership.end()) return;
        fields["capcutMembershipCount"] = static_cast<int64_t>(found->second.size());
        if (found->second.size() != 1) return;
        for (const auto& space : observation.spaces) {
            if (space.id != *found->second.begin()) continue;
            fields["capcutSpace"] = static_cast<int64_t>(space.id);
            fields["capcutManagedDisplay"] = space.display;
            fields["capcutManagedCurrent"] = static_cast<int64_t>(VTCurrentSpace(space.display));
            fields["capcutOrdinary"] = space.ordinary ? 1 : 0;
        }
    } catch (const std::exception&) {
    }
}

std::map<std::string, int64_t> fieldsOf(const CapCutRefreshIdentity& identity) {
    const uint32_t main = platform::DisplayServices::mainDisplayID();
    std::map<std::string, int64_t> fields{{"capcutMain", main}, {"capcutMainSpace", static_cast<int64_t>(VTCurrentSpace(main))}};
    addMembershipFields(identity, fields);
    const auto state = readWindow(identity);
    fields["capcutAXFullscreen"] = !state ? -1 : state->fullscreen ? 1 : 0;
    return fields;
}

}  // namespace

std::optional<AXUIElement> resolve(const CapCutRefreshIdentity& identity) {
    if (!sameProcess(identity.pid, identity.birth)) return std::nullopt;
    const AXUIElement app = withWindowTimeout(Accessibility::createApplication(identity.pid));
    if (auto selected = selectedWindow(app, identity.window)) return selected;
    return listedWindow(app, identity);
}

std::optional<NativeWindowPresentation> presentation(const CapCutRefreshIdentity& identity) {
    try {
        const NativeSpaceAdapter reader(NativeSpacePolicy::disabled, std::nullopt);
        return reader.windowPresentation(Window{identity.window, identity.pid, identity.birth});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::pair<AXUIElement, CapCutRefreshIdentity>> projectWindow(const AXUIElement& app, int32_t pid, uint64_t birth,
                                                                           Selection selection) {
    for (const char* attribute : {"AXMainWindow", "AXFocusedWindow"}) {
        const auto found = elementAttribute(app, attribute);
        if (!found) continue;
        const AXUIElement element = withWindowTimeout(*found);
        if (textAttribute(element, "AXRole") != "AXWindow" || textAttribute(element, "AXSubrole") != "AXStandardWindow") continue;
        const uint32_t window = VTWindowIdentifier(element);
        if (window == 0 || !sameProcess(pid, birth)) continue;
        const CapCutRefreshIdentity identity{pid, birth, window};
        const auto shown = presentation(identity);
        if (!shown || (selection == Selection::currentSpaceOnly && !shown->selected())) continue;
        return std::pair{element, identity};
    }
    return std::nullopt;
}

std::optional<nlohmann::json> soleRow(const CapCutRefreshIdentity& identity) {
    const auto rows = CapCutWindowObservation::allWindows();
    if (!rows) return std::nullopt;
    std::optional<nlohmann::json> match;
    for (const auto& row : *rows) {
        if (platform::WindowInfo::number(row) != identity.window || platform::WindowInfo::ownerPid(row) != identity.pid) continue;
        if (match) return std::nullopt;
        match = row;
    }
    return match;
}

CapCutRefreshWindow operations(const CapCutRefreshTarget& detected) {
    const CapCutRefreshIdentity identity = detected.identity;
    CapCutRefreshWindow window;
    window.detected = detected;
    window.read = [identity] { return readWindow(identity); };
    window.setFullscreen = [identity](bool desired) {
        const auto element = actionable(identity);
        return element && Accessibility::setAttributeValue(*element, "AXFullScreen", desired) == platform::AXError::success;
    };
    window.setFrame = [identity](const platform::Rect& frame) {
        if (const auto element = actionable(identity)) NativeLayoutWindows::set(*element, frame);
    };
    window.presentationReady = [identity](bool desired) {
        const auto shown = presentation(identity);
        return shown && desired != shown->space.ordinary;
    };
    window.selectedPresentation = [identity] {
        const auto shown = presentation(identity);
        return shown && shown->selected();
    };
    window.foregroundSelected = [identity] { return frontmost(identity); };
    window.presentationFields = [identity] { return fieldsOf(identity); };
    window.identityAlive = [identity] { return alive(identity); };
    window.ownerNavigatedAway = [identity] { return navigatedAway(identity); };
    return window;
}

}  // namespace vantoro::CapCutWindowAccess
