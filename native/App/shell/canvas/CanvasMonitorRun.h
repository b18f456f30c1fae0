#pragma once

#include <cstdint>
#include <string>

#include "native/App/activelayout/ActiveCanvasLayout.h"
#include "native/App/capcut/CapCutForegroundRefreshGate.h"

namespace vantoro::shell {

// What one run of the canvas monitor keeps between its ticks; a new capture
// start brings a new run. Main thread.
struct CanvasMonitorRun {
    // The monitor acts only while these are the delegate's own.
    int64_t operation = 0;
    std::string session;
    CapCutForegroundRefreshGate capCutGate;
    // The monitor itself announced a source transition because CapCut came to the front.
    bool capCutPreparationOpened = false;
    // The last layout sample's key and on how many settle-path ticks in a row it was seen.
    std::string sampleKey;
    int64_t sampleRepeats = 0;
    // A layout accepted as settled is not counted again.
    std::string settledKey;

    // A sample that could not be taken or confirmed: counting starts afresh.
    void forgetSample() {
        sampleRepeats = 0;
        sampleKey.clear();
    }

    // The window a sample describes: its pid, birth, window number and Space, in decimal, joined by ":".
    static std::string keyOf(const ActiveCanvasLayout& layout) {
        return std::to_string(layout.pid) + ":" + std::to_string(layout.birth) + ":" + std::to_string(layout.window) + ":" +
               std::to_string(layout.space);
    }
};

}  // namespace vantoro::shell
