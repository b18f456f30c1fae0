#include "native/App/layout/WindowCycleOutcome.h"

namespace vantoro {

std::string text(WindowCycleOutcome outcome) {
    switch (outcome) {
        case WindowCycleOutcome::changed: return "changed";
        case WindowCycleOutcome::none: return "none";
        case WindowCycleOutcome::fixed: return "fixed";
        case WindowCycleOutcome::fullscreen: return "fullscreen";
        case WindowCycleOutcome::busy: return "busy";
        case WindowCycleOutcome::source: return "source";
    }
    return "none";
}

}  // namespace vantoro
