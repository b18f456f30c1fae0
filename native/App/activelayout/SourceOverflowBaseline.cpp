#include "native/App/activelayout/SourceOverflowBaseline.h"

#include <algorithm>

#include "native/App/activelayout/CanvasCoordinates.h"

namespace vantoro {

namespace {

using Decision = SourceOverflowBaseline::Decision;
using Reason = SourceOverflowBaseline::Reason;

platform::Size visibleSize(const platform::Rect& rect, const platform::Rect& viewport) {
    const auto part = CanvasCoordinates::intersection(rect, viewport);
    return part ? platform::Size{part->width, part->height} : platform::Size{};
}

bool bothContained(const ActiveCanvasObservedGeometry& window, const platform::Rect& viewport) {
    return SourceOverflowBaseline::contained(window.cg, viewport) && SourceOverflowBaseline::contained(window.ax, viewport);
}

bool bothFinite(const ActiveCanvasObservedGeometry& window) {
    return SourceOverflowBaseline::finite(window.cg) && SourceOverflowBaseline::finite(window.ax);
}

bool onlyOn(const ActiveCanvasObservedGeometry& window, uint64_t space) { return window.spaces == std::set<uint64_t>{space}; }

bool knownFalse(const std::optional<bool>& flag) { return flag == std::optional<bool>(false); }

bool acceptableSize(double value) { return CanvasCoordinates::acceptable(value) && value >= 0; }

template <typename Items, typename Number>
bool distinctNumbers(const Items& items, Number number) {
    std::set<uint32_t> seen;
    return std::all_of(items.begin(), items.end(), [&](const auto& item) { return seen.insert(number(item)).second; });
}

const ActiveCanvasObservedGeometry* examined(const ActiveCanvasLayout& layout, uint32_t window) {
    const auto found = std::find_if(layout.examinedFrames.begin(), layout.examinedFrames.end(),
                                    [&](const auto& frame) { return frame.window == window; });
    return found == layout.examinedFrames.end() ? nullptr : &*found;
}

bool sameIdentity(const ActiveCanvasLayout& layout, const SourceOverflowBaseline::Binding& binding) {
    return layout.pid == binding.pid && layout.birth == binding.birth && layout.space == binding.space;
}

// The first on-screen window that meets the viewport without being examined
// and does not lie inside it; 0 when there is none.
uint32_t unexaminedOutside(const ActiveCanvasLayout& layout, const platform::Rect& viewport) {
    for (const auto& visible : layout.visibleGeometry) {
        if (!examined(layout, visible.window) && !SourceOverflowBaseline::contained(visible.cg, viewport)) return visible.window;
    }
    return 0;
}

// A window outside the viewport that the baseline may allow: it is neither
// main, focused, modal nor minimized (each read), says what kind it is,
// belongs to the source's Space alone and shows part of itself.
bool qualifiesAsAuxiliary(const ActiveCanvasObservedGeometry& window, uint64_t space, const platform::Rect& viewport) {
    const auto cg = visibleSize(window.cg, viewport);
    const auto ax = visibleSize(window.ax, viewport);
    return knownFalse(window.main) && knownFalse(window.focused) && knownFalse(window.modal) && knownFalse(window.minimized) &&
           window.subrole > 0 && onlyOn(window, space) && cg.width > 0 && cg.height > 0 && ax.width > 0 && ax.height > 0;
}

SourceOverflowBaseline::Allowance allowanceOf(const ActiveCanvasObservedGeometry& window, const platform::Rect& viewport) {
    return {window, CanvasOverflowEdges::of(window.cg, viewport), CanvasOverflowEdges::of(window.ax, viewport),
            visibleSize(window.cg, viewport), visibleSize(window.ax, viewport)};
}

bool atLeast(const platform::Size& now, const platform::Size& recorded) {
    return now.width >= recorded.width && now.height >= recorded.height;
}

bool sameSize(const platform::Rect& now, const platform::Rect& recorded) {
    const auto a = CanvasCoordinates::standardized(now);
    const auto b = CanvasCoordinates::standardized(recorded);
    return a.width == b.width && a.height == b.height;
}

}  // namespace

const char* SourceOverflowBaseline::Failure::message(Case value) {
    switch (value) {
        case Case::identity: return "The original app layout identity changed. No additional display effect was issued.";
        case Case::primaryOutside:
            return "The original primary app window is not fully contained. No additional display effect was issued.";
        case Case::unqualifiedAuxiliary: break;
    }
    return "The original offscreen auxiliary could not be qualified. No additional display effect was issued.";
}

bool SourceOverflowBaseline::finite(const platform::Rect& rect) { return CanvasCoordinates::usable(rect); }

bool SourceOverflowBaseline::contained(const platform::Rect& inner, const platform::Rect& outer) {
    return finite(inner) && finite(outer) && CanvasCoordinates::within(inner, outer);
}

bool SourceOverflowBaseline::validFacts(const ActiveCanvasLayout& layout) {
    for (const double size :
         {layout.requiredWidth, layout.requiredHeight, layout.unboundRequiredWidth, layout.unboundRequiredHeight}) {
        if (!acceptableSize(size)) return false;
    }
    const auto byWindow = [](const auto& item) { return item.window; };
    if (!distinctNumbers(layout.examinedFrames, byWindow) || !distinctNumbers(layout.visibleGeometry, byWindow) ||
        !distinctNumbers(layout.knownWindowIDs, [](uint32_t number) { return number; })) {
        return false;
    }
    const auto recordedVisible = [&](const ActiveCanvasObservedGeometry& frame) {
        return bothFinite(frame) &&
               std::any_of(layout.visibleGeometry.begin(), layout.visibleGeometry.end(), [&](const auto& visible) {
                   return visible == CanvasVisibleGeometry{frame.window, frame.layer, frame.cg};
               });
    };
    return std::all_of(layout.examinedFrames.begin(), layout.examinedFrames.end(), recordedVisible) &&
           std::all_of(layout.visibleGeometry.begin(), layout.visibleGeometry.end(),
                       [](const auto& visible) { return finite(visible.cg); });
}

SourceOverflowBaseline::SourceOverflowBaseline(Binding binding, const ActiveCanvasLayout& layout, const platform::Rect& viewport)
    : binding_(std::move(binding)), originalViewport_(viewport) {
    const bool bound = finite(viewport) && binding_.physical != 0 && !binding_.physicalUUID.empty() && binding_.primary != 0;
    const auto* primary = examined(layout, binding_.primary);
    if (!bound || !sameIdentity(layout, binding_) || !validFacts(layout) || !primary) throw Failure(Failure::Case::identity);
    if (!onlyOn(*primary, binding_.space) || !bothFinite(*primary)) throw Failure(Failure::Case::identity);
    if (!bothContained(*primary, viewport)) throw Failure(Failure::Case::primaryOutside);
    for (const auto& window : layout.examinedFrames) {
        if (window.window == binding_.primary) continue;
        if (!bothFinite(window)) throw Failure(Failure::Case::identity);
        if (bothContained(window, viewport)) continue;
        if (!qualifiesAsAuxiliary(window, binding_.space, viewport)) throw Failure(Failure::Case::unqualifiedAuxiliary);
        allowances_.emplace(window.window, allowanceOf(window, viewport));
    }
    if (unexaminedOutside(layout, viewport) != 0) throw Failure(Failure::Case::unqualifiedAuxiliary);
}

std::set<uint32_t> SourceOverflowBaseline::originalOverflowWindows() const {
    std::set<uint32_t> windows;
    for (const auto& [window, allowance] : allowances_) windows.insert(window);
    return windows;
}

bool SourceOverflowBaseline::sameKind(const ActiveCanvasObservedGeometry& window, const Allowance& allowance, Phase phase) const {
    const bool unchanged = window.layer == allowance.original.layer && window.subrole == allowance.original.subrole &&
                           onlyOn(window, binding_.space) && knownFalse(window.modal) && knownFalse(window.minimized);
    return unchanged && (phase == Phase::monitoring || (knownFalse(window.focused) && knownFalse(window.main)));
}

// The verdict on one examined window other than the primary; `accepted`
// when it lies inside or keeps to its allowance.
Decision SourceOverflowBaseline::judgeWindow(const ActiveCanvasObservedGeometry& window, const platform::Rect& viewport,
                                             Phase phase) const {
    const auto refuse = [&](Reason reason) { return Decision::refused(reason, window.window); };
    if (!bothFinite(window)) return refuse(Reason::invalidFrames);
    if (bothContained(window, viewport)) return Decision{true};
    const auto allowance = allowances_.find(window.window);
    if (allowance == allowances_.end()) return refuse(Reason::unallowedOverflow);
    const Allowance& recorded = allowance->second;
    if (!sameKind(window, recorded, phase)) return refuse(Reason::changedKind);
    if (!sameSize(window.cg, recorded.original.cg) || !sameSize(window.ax, recorded.original.ax)) return refuse(Reason::resized);
    if (!CanvasOverflowEdges::of(window.cg, viewport).noFurtherThan(recorded.cgEdges) ||
        !CanvasOverflowEdges::of(window.ax, viewport).noFurtherThan(recorded.axEdges)) {
        return refuse(Reason::reachesFurther);
    }
    if (!atLeast(visibleSize(window.cg, viewport), recorded.cgVisible) ||
        !atLeast(visibleSize(window.ax, viewport), recorded.axVisible)) {
        return refuse(Reason::showsLess);
    }
    return Decision{true, 1};
}

Decision SourceOverflowBaseline::evaluate(const ActiveCanvasLayout& layout, const platform::Rect& viewport, Phase phase) const {
    if (!sameIdentity(layout, binding_) || !finite(viewport) || !validFacts(layout)) {
        return Decision::refused(Reason::identity, binding_.primary);
    }
    const auto* primary = examined(layout, binding_.primary);
    if (!primary || !onlyOn(*primary, binding_.space) || !bothContained(*primary, viewport)) {
        return Decision::refused(Reason::primary, binding_.primary);
    }
    int64_t retained = 0;
    for (const auto& window : layout.examinedFrames) {
        if (window.window == binding_.primary) continue;
        const Decision verdict = judgeWindow(window, viewport, phase);
        if (verdict.reason != Reason::accepted) return verdict;
        retained += verdict.retained;
    }
    if (const uint32_t outside = unexaminedOutside(layout, viewport))
        return Decision::refused(Reason::unallowedOverflow, outside);
    for (const auto& [window, allowance] : allowances_) {
        const bool known =
            std::find(layout.knownWindowIDs.begin(), layout.knownWindowIDs.end(), window) != layout.knownWindowIDs.end();
        if (known && !examined(layout, window)) return Decision::refused(Reason::invalidFrames, window);
    }
    return Decision{true, retained, 0, Reason::accepted, layout.unboundRequiredWidth, layout.unboundRequiredHeight};
}

Decision SourceOverflowBaseline::strict(const ActiveCanvasLayout& layout, const platform::Rect& viewport) {
    if (!finite(viewport) || !validFacts(layout) || layout.examinedFrames.empty()) {
        return Decision::refused(Reason::invalidFrames, layout.window);
    }
    for (const auto& window : layout.examinedFrames) {
        if (!bothContained(window, viewport)) return Decision::refused(Reason::unallowedOverflow, window.window);
    }
    for (const auto& visible : layout.visibleGeometry) {
        if (!contained(visible.cg, viewport)) return Decision::refused(Reason::unallowedOverflow, visible.window);
    }
    return Decision{true, 0, 0, Reason::accepted, layout.requiredWidth, layout.requiredHeight};
}

}  // namespace vantoro
