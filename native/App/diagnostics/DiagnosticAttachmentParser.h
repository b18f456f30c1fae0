#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/capcut/DiagnosticRect.h"

namespace vantoro {

// Turns the loosely typed values of a sample's attachments and of window-list
// rows into checked numbers. A Boolean never passes for a number, although
// the property-list form would convert it to 0 or 1.
namespace DiagnosticAttachmentParser {

// A finite number that is not a Boolean; nothing for any other value.
std::optional<double> number(const nlohmann::json* value);
// The rectangle dictionary form: "X", "Y", "Width" and "Height" each a finite
// non-Boolean number (tried in that order), every component within the
// coordinate limit (DiagnosticRect::bounded). Extra keys are allowed; anything else is nothing.
std::optional<DiagnosticRect> rectangle(const nlohmann::json* value);

}  // namespace DiagnosticAttachmentParser
}  // namespace vantoro
