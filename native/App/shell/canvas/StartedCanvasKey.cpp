#include "native/App/shell/canvas/StartedCanvasKey.h"

#include <algorithm>
#include <variant>

#include "native/App/canvas/CaptureCanvasIntent.h"
#include "native/App/shell/session/HelperEventMembers.h"

namespace vantoro::shell::StartedCanvasKey {
namespace {

using Members = HelperEventMembers;

platform::Size planBase(const SessionDisplayFacts& facts) {
    if (const auto* readability = std::get_if<SourcePreservingCanvasPlan::CapCutReadability>(&facts.sourceCanvasPlan->basis)) {
        return readability->floor;
    }
    return facts.originalSourceSize.value_or(platform::Size{0, 0});
}

// The larger of the plan's side and the window's need; a negative side
// counts as nothing, and the key holds whole points.
int64_t side(double base, double need) { return static_cast<int64_t>(std::max({0.0, base, need})); }

}  // namespace

std::string of(const nlohmann::json& resolved, const nlohmann::json& started, const SessionDisplayFacts& facts,
               const std::optional<platform::Size>& minimum) {
    CaptureCanvasIntent intent;
    intent.mode = facts.sourceCanvasPlan ? CaptureCanvasIntent::Mode::compatible : CaptureCanvasIntent::Mode::readable;
    intent.width = Members::integer(resolved, "width").value_or(0);
    intent.height = Members::integer(resolved, "height").value_or(0);
    intent.scale = Members::integer(started, "scale").value_or(2);
    if (facts.sourceCanvasPlan) {
        const platform::Size base = planBase(facts);
        const platform::Size need = minimum.value_or(platform::Size{0, 0});
        intent.minimumWidth = side(base.width, need.width);
        intent.minimumHeight = side(base.height, need.height);
    }
    return intent.policyKey();
}

}  // namespace vantoro::shell::StartedCanvasKey
