#pragma once

#include <cstdint>
#include <optional>

#include "native/App/capcut/CapCutPreDisplayBinding.h"

namespace vantoro {

// CapCut's exit from full screen that a capture start made before it changed
// any display, as a stop may still observe it. It exists from the moment the
// start's preparation takes CapCut out of full screen under both input
// monitors until the preparation proves the exit, a stop ends its input watch
// without keeping it for a later look, or its deadline passes.
struct CapCutPreDisplayExit {
    // How long after the start a stop may still observe the exit.
    static constexpr double kObservableSeconds = 120;

    // The exit a start makes at uptime `now` under the interaction `epoch`.
    static CapCutPreDisplayExit madeAt(uint64_t epoch, double now) { return {epoch, now + kObservableSeconds}; }

    // The interaction epoch the start's arrangement began with.
    uint64_t epoch = 0;
    // The uptime from which no stop may observe it any more.
    double deadline = 0;
    // The main display as the exit bound it.
    std::optional<CapCutPreDisplayBinding> binding;
    // Its held cleanup failure was published: a stop's further looks do not publish it again.
    bool failureReported = false;

    bool expired(double now) const { return now >= deadline; }
};

}  // namespace vantoro
