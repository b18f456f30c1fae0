#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

class NativeSpaceAdapter;

// What a desktop census of one display has seen so far: the desktops it
// visited and, for every window the adapter's census snapshots classified
// there, its disposition (the classification code). The census is complete
// once every ordinary desktop of the display in the baseline was visited and
// every baseline window alone on one of them has a disposition; the windows
// classified as standard windows there are the ones it requires to be
// actionable at the end.
class NativeDesktopCensusCoverage {
public:
    // Classification code of a standard window, not minimized or fullscreen.
    static constexpr int64_t kNormalWindow = 1;

    NativeDesktopCensusCoverage(Snapshot baseline, uint32_t display, uint64_t original);

    // The ordinary desktops of the display in the baseline, ascending by id.
    std::vector<uint64_t> desktops() const;
    // Takes in what the adapter's last census snapshot, taken on `visited`,
    // classified.
    void record(uint64_t visited, const NativeSpaceAdapter& adapter);

    bool complete() const;
    // The normal windows on the display's desktops.
    std::set<Window> requiredWindows() const;

    const Snapshot& baseline() const { return baseline_; }
    uint32_t display() const { return display_; }
    uint64_t original() const { return original_; }
    const std::set<uint64_t>& visited() const { return visited_; }
    const std::map<Window, int64_t>& dispositions() const { return dispositions_; }

private:
    // The baseline windows alone on one of the display's ordinary desktops.
    std::set<Window> windowsOnDesktops() const;

    Snapshot baseline_;
    uint32_t display_;
    uint64_t original_;
    std::set<uint64_t> visited_;
    std::map<Window, int64_t> dispositions_;
};

}  // namespace vantoro
