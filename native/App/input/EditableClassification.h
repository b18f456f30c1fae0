#pragma once

#include <optional>

namespace vantoro::input {

// What a chain of accessibility roles says about the element it starts at:
// whether it takes text, whether that answer is certain, and where in the
// chain the first editable role was.
struct EditableClassification {
    bool editable = false;
    bool known = false;
    std::optional<size_t> index;

    bool operator==(const EditableClassification&) const = default;
};

// How the walk up from the element ended: at a window, application or
// system-wide element; at a read that failed; or at its length limit.
enum class RoleChainEnd { boundary, readFailed, lengthLimit };

// Whether the focus must lie in the editable element found under a point
// (`focusMustContain`), or the hit alone decides (`hitTest`).
enum class InspectMode { focusMustContain, hitTest };

}  // namespace vantoro::input
