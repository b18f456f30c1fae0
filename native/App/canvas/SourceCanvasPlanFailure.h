#pragma once

#include <stdexcept>

namespace vantoro {

// A canvas could not be planned from its inputs (`invalidGeometry`), or a kept
// plan no longer equals a fresh computation from its own inputs
// (`changedPlan`). It carries no sentence: the capture start chooses the
// words the owner sees.
class SourceCanvasPlanFailure : public std::runtime_error {
public:
    enum class Case { invalidGeometry, changedPlan };

    explicit SourceCanvasPlanFailure(Case value) : std::runtime_error(name(value)), value_(value) {}

    Case value() const { return value_; }
    bool operator==(Case other) const { return value_ == other; }

    static const char* name(Case value);

private:
    Case value_;
};

}  // namespace vantoro
