#include "native/App/diagnostics/CompositionPinnedSource.h"

namespace vantoro::NativeFullscreenCompositionProbe {

const PinnedSource& pinnedSource() {
#ifdef VANTORO_TEST_COMPOSITION_PINS
    // The simulated CapCut of the tests: a pid above any Linux pid, a birth
    // far in the future so that no process started by a test has it.
    static constexpr PinnedSource pins{4'194'400, 4'100, 4'000'000'000'000'000, 4'200};
#else
    static constexpr PinnedSource pins{0, 0, 0, 0};
#endif
    return pins;
}

}  // namespace vantoro::NativeFullscreenCompositionProbe
