#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/input/EditableClassification.h"

namespace vantoro::input {

// Answers through Accessibility whether the focused or tapped element takes
// text and where it lies on a display. Answers are JSON objects the session
// sends on to the viewer: "editable", "known" (the answer is certain) and
// "rect" (fractions "x", "y", "width", "height" of the display's bounds, of
// the part of the element that lies on it). Every Accessibility failure is
// folded into the answer; nothing throws. Time-outs (seconds) bound each
// message to the system-wide element.
namespace EditableFocus {

extern const std::vector<std::string> editableRoles;
extern const std::vector<std::string> boundaries;
extern const std::vector<std::string> negativeLeaves;
extern const std::vector<std::string> containerRoles;

// The vertical offset, in thousandths of the display height, between the
// focused field's top and the last point focusedFieldContaining tested.
int64_t lastMissOffset();

// The system-wide focused element: {"editable": true, "rect"} for a text
// field, text area or combo box that lies at least partly on the display;
// {"editable": false} otherwise.
nlohmann::json focusedField(uint32_t display, float timeout);
// The focused field's answer with "known" true when it lies around the
// normalised point (0.2 sideways, 0.12 up and down); nothing otherwise.
std::optional<nlohmann::json> focusedFieldContaining(uint32_t display, double x, double y, float timeout);
// {"editable": true, "known": true} (with a guessed "rect" around the point
// when one is given) when the focus is an editable element of web content in
// the frontmost app; nothing otherwise.
std::optional<nlohmann::json> focusedWebField(uint32_t display, std::optional<double> x, std::optional<double> y, float timeout);
// Classifies the element under the normalised point (and switches its app's
// Chromium accessibility on in the background).
nlohmann::json inspect(uint32_t display, std::optional<double> x, std::optional<double> y, InspectMode mode, float timeout);
EditableClassification classify(const std::vector<std::string>& roles, RoleChainEnd end);
// Whether the normalised point lies on a window of the Dock: the frontmost
// on-screen window containing it decides.
bool dockAt(uint32_t display, double x, double y);

// 0 for no role, then "AXTextField" 1, "AXTextArea" 2, "AXComboBox" 3,
// "AXWebArea" 4, "AXGroup" 5, "AXStaticText" 6, "AXSearchField" 7, others 8.
int64_t roleCode(const std::optional<std::string>& role);
// A code of the focused role and the role under the point, for diagnostics.
int64_t missTrace(uint32_t display, double x, double y, float timeout);
// A code of the frontmost app's accessibility state, for diagnostics.
int64_t missEvidence(float timeout);

}  // namespace EditableFocus
}  // namespace vantoro::input
