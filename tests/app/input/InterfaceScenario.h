#pragma once

#include <string>

#include "platform/sim/SimState.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {

// A frontmost app with one window (100, 100, 800, 600) on the main display
// holding, inside a group, a text field, a secure field, a button and a text
// area with a static text in it; the text field has the focus.
struct InterfaceScenario {
    int32_t pid = 0;
    uint32_t window = 0;

    static sim::InterfaceElement element(std::string node, std::string role, std::string parent, platform::Rect frame,
                                         uint32_t window) {
        sim::InterfaceElement element;
        element.node = std::move(node);
        element.role = std::move(role);
        element.parent = std::move(parent);
        element.frame = frame;
        element.window = window;
        return element;
    }

    static InterfaceScenario build(sim::SimState& state, const std::string& name = "Editor") {
        InterfaceScenario scenario;
        state.permissions.accessibility = true;
        for (auto& app : state.apps) app.frontmost = false;
        scenario.pid = SimScenario::addApp(state, name);
        for (auto& app : state.apps) app.frontmost = app.pid == scenario.pid;
        const uint64_t space = state.mainDisplay()->currentSpace;
        scenario.window = SimScenario::addWindow(state, scenario.pid, {space}, {100, 100, 800, 600});
        sim::AppAccessibility record;
        record.pid = scenario.pid;
        const uint32_t w = scenario.window;
        record.elements.push_back(element("group", "AXGroup", "", {100, 100, 800, 600}, w));
        auto field = element("field", "AXTextField", "group", {150, 150, 300, 30}, w);
        field.editable = true;
        record.elements.push_back(field);
        auto password = element("password", "AXTextField", "group", {150, 200, 300, 30}, w);
        password.subrole = "AXSecureTextField";
        password.editable = true;
        password.secure = true;
        record.elements.push_back(password);
        record.elements.push_back(element("ok", "AXButton", "group", {150, 250, 80, 30}, w));
        auto notes = element("notes", "AXTextArea", "group", {150, 300, 400, 200}, w);
        notes.editable = true;
        record.elements.push_back(notes);
        record.elements.push_back(element("notes.text", "AXStaticText", "notes", {160, 310, 100, 20}, w));
        record.focused = "field";
        state.setAccessibility(record);
        return scenario;
    }
};

}  // namespace vantoro::testing
