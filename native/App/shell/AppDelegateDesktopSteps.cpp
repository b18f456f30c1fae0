#include <QTimer>

#include <cstdlib>

#include "native/App/canvas/EmptyCompatibilitySpace.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;

constexpr int64_t kEmptySpaceCode = 7120;

std::optional<size_t> indexOf(const std::vector<uint64_t>& spaces, uint64_t space) {
    for (size_t index = 0; index < spaces.size(); ++index) {
        if (spaces[index] == space) return index;
    }
    return std::nullopt;
}

}  // namespace

// Control and an arrow, as the viewer's own keys would press them.
void AppDelegate::pressDesktopArrow(const std::string& arrow) {
    input_.apply(json{{"type", "key"}, {"code", "ControlLeft"}, {"down", true}});
    input_.apply(json{{"type", "key"}, {"code", arrow}, {"down", true}});
    input_.apply(json{{"type", "key"}, {"code", arrow}, {"down", false}});
    input_.apply(json{{"type", "key"}, {"code", "ControlLeft"}, {"down", false}});
}

void AppDelegate::noteDesktopStep(const json& input) {
    const auto code = Members::string(input, "code");
    const auto down = Members::boolean(input, "down");
    if (Members::string(input, "type") != "key" || !code || !down) return;
    if (*code == "ControlLeft") {
        desktopStepControl_ = *down;
    } else if ((*code == "ArrowLeft" || *code == "ArrowRight") && *down && desktopStepControl_) {
        passEmptyCapCutSpace(*code, session_.activeSession(), 0);
    }
}

// A step that lands on the empty Space a compatibility app left behind
// is taken once more, at most three times after one viewer step.
void AppDelegate::passEmptyCapCutSpace(const std::string& arrow, const std::string& session, int64_t attempt) {
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(EmptyCompatibilitySpace::checkDelay, this, [self, arrow, session, attempt] {
        if (!self || !self->state_.enabled || self->session_.activeSession() != session || self->state_.phase != "connected") {
            return;
        }
        const auto next = EmptyCompatibilitySpace::step(self->input_.displayID, arrow);
        if (!next) return;
        self->sessionCapture().noteDiagnosticEvent(kEvidenceStage, 0, attempt, kEmptySpaceCode);
        self->pressDesktopArrow(*next);
        if (attempt + 1 < EmptyCompatibilitySpace::automaticSteps) self->passEmptyCapCutSpace(*next, session, attempt + 1);
    });
}

bool AppDelegate::returnToOwnerSpace() {
    if (state_.ownerSpace == 0 || !state_.enabled) return false;
    std::vector<Space> observed;
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    try {
        observed = adapter.rawObservation({}).spaces;
    } catch (const std::exception&) {
        return false;
    }
    uint32_t display = 0;
    bool found = false;
    for (const Space& space : observed) {
        if (space.id == state_.ownerSpace) {
            display = space.display;
            found = true;
        }
    }
    if (!found) return false;
    std::vector<uint64_t> spaces;
    for (const Space& space : observed) {
        if (space.display == display) spaces.push_back(space.id);
    }
    const uint64_t current = adapter.currentSpace(display);
    if (current == state_.ownerSpace) return false;
    const auto from = indexOf(spaces, current);
    const auto to = indexOf(spaces, state_.ownerSpace);
    if (!from || !to) return false;
    ownerSpaceSlide_.slide(*from, *to, platform::Clock::current().uptimeSeconds(),
                           [this](const std::string& arrow) { pressDesktopArrow(arrow); });
    return true;
}

}  // namespace vantoro::shell
