#include "native/App/canvas/CaptureCanvasTransitionGate.h"

#include <algorithm>
#include <cmath>

namespace vantoro {
namespace {

using Intent = CaptureCanvasIntent;

std::string episodeKey(const Intent& intent) {
    return std::to_string(intent.pid) + ":" + std::to_string(intent.birth) + ":" + std::to_string(intent.window) + ":" +
           std::to_string(intent.width) + ":" + std::to_string(intent.height) + ":" + std::to_string(intent.scale);
}

}  // namespace

void CaptureCanvasTransitionGate::reset() { *this = CaptureCanvasTransitionGate{}; }

std::optional<Intent> CaptureCanvasTransitionGate::observe(const Intent& intent, const std::string& activeKey, double now) {
    if (held || inFlight || !std::isfinite(now)) return std::nullopt;
    const std::string key = episodeKey(intent);
    if (key != episode) {
        episode = key;
        floorWidth = floorHeight = attempts = 0;
    }
    Intent effective = intent;
    if (intent.mode == Intent::Mode::compatible) {
        // A compatible app's minimum only grows within an episode, so a
        // smaller reading does not shrink a canvas that was made to fit it.
        floorWidth = std::max(floorWidth, intent.minimumWidth);
        floorHeight = std::max(floorHeight, intent.minimumHeight);
        effective.minimumWidth = floorWidth;
        effective.minimumHeight = floorHeight;
    }
    if (effective.policyKey() == activeKey) {
        candidate.reset();
        count = 0;
        return std::nullopt;
    }
    if (candidate != effective) {
        candidate = effective;
        count = 1;
        candidateSince = now;
        return std::nullopt;
    }
    ++count;
    const bool settled = effective.mode == Intent::Mode::compatible || now - candidateSince >= readableSettle;
    if (count < releasedAfter || now - lastChange < calmAfterChange || !settled) return std::nullopt;
    if (attempts >= attemptsPerEpisode) {
        held = true;
        return std::nullopt;
    }
    ++attempts;
    inFlight = true;
    return effective;
}

void CaptureCanvasTransitionGate::noteApplied(double now) {
    inFlight = false;
    candidate.reset();
    count = 0;
    lastChange = now;
}

void CaptureCanvasTransitionGate::noteFailed() {
    inFlight = false;
    held = true;
}

}  // namespace vantoro
