#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "native/App/activelayout/ActiveCanvasLayout.h"
#include "native/App/activelayout/CanvasOverflowEdges.h"
#include "platform/types/Rect.h"
#include "platform/types/Size.h"

namespace vantoro {

// Which windows of the source app already reached beyond the captured
// display when its capture started, by how much on each edge and how much of
// each stayed visible. Later readings are judged against it: no window may
// newly overflow, a recorded one may not reach further nor show less of
// itself, and the primary window stays fully inside. Without a baseline the
// strict judgment applies: every window inside. Nothing here changes a
// window or a display.
class SourceOverflowBaseline {
public:
    // What the baseline was made for.
    struct Binding {
        uint32_t physical = 0;
        std::string physicalUUID;
        // The source's primary window.
        uint32_t primary = 0;
        int32_t pid = 0;
        uint64_t birth = 0;
        uint64_t space = 0;
        int64_t generation = 0;
        uint64_t inputEpoch = 0;

        bool operator==(const Binding&) const = default;
    };

    // One window that overflowed at the start, as it was then.
    struct Allowance {
        ActiveCanvasObservedGeometry original;
        CanvasOverflowEdges cgEdges;
        CanvasOverflowEdges axEdges;
        platform::Size cgVisible;
        platform::Size axVisible;

        bool operator==(const Allowance&) const = default;
    };

    // The capture and the displays for which the baseline holds.
    struct LiveScope {
        int64_t generation = 0;
        uint32_t physical = 0;
        std::string physicalUUID;
        uint32_t surface = 0;
        std::string surfaceUUID;

        bool operator==(const LiveScope&) const = default;
    };

    class Failure : public std::runtime_error {
    public:
        enum class Case { identity, primaryOutside, unqualifiedAuxiliary };
        explicit Failure(Case value) : std::runtime_error(message(value)), value_(value) {}
        Case value() const { return value_; }
        bool operator==(Case other) const { return value_ == other; }
        static const char* message(Case value);

    private:
        Case value_;
    };

    // The capture start judges its readiness; the monitor judges a running
    // capture, where an allowed window may take the focus.
    enum class Phase { startup, monitoring };

    enum class Reason {
        accepted = 0,
        // Not the baseline's process or Space, or the viewport or the reading's facts not valid.
        identity = 1,
        // The primary window missing, on other Spaces or not inside.
        primary = 2,
        // A window overflows without an allowance.
        unallowedOverflow = 3,
        // An allowed window changed kind or state, or a flag was not read.
        changedKind = 4,
        resized = 5,
        reachesFurther = 6,
        showsLess = 7,
        // Frames not valid, a recorded window present but not examined, or
        // (strict) a reading not valid or without an examined window.
        invalidFrames = 8,
        // The running capture is no longer the one the baseline was made for.
        scope = 9,
    };

    // The verdict on one reading; the size is 0 unless accepted.
    struct Decision {
        bool visibilityPreserved = false;
        int64_t retained = 0;
        uint32_t window = 0;
        Reason reason = Reason::accepted;
        double width = 0;
        double height = 0;

        bool operator==(const Decision&) const = default;

        static Decision refused(Reason reason, uint32_t window) { return Decision{false, 0, window, reason, 0, 0}; }
    };

    // Throws Failure.
    SourceOverflowBaseline(Binding binding, const ActiveCanvasLayout& layout, const platform::Rect& viewport);

    const Binding& binding() const { return binding_; }
    const platform::Rect& originalViewport() const { return originalViewport_; }
    const std::map<uint32_t, Allowance>& allowances() const { return allowances_; }
    std::set<uint32_t> originalOverflowWindows() const;

    Decision evaluate(const ActiveCanvasLayout& layout, const platform::Rect& viewport, Phase phase) const;
    static Decision strict(const ActiveCanvasLayout& layout, const platform::Rect& viewport);

    // Acceptable coordinates, maximum x and y included, and a positive size.
    static bool finite(const platform::Rect& rect);
    // Both finite, `inner` within `outer` edge by edge without slack.
    static bool contained(const platform::Rect& inner, const platform::Rect& outer);
    static bool validFacts(const ActiveCanvasLayout& layout);

private:
    Decision judgeWindow(const ActiveCanvasObservedGeometry& window, const platform::Rect& viewport, Phase phase) const;
    bool sameKind(const ActiveCanvasObservedGeometry& window, const Allowance& allowance, Phase phase) const;

    Binding binding_;
    platform::Rect originalViewport_;
    std::map<uint32_t, Allowance> allowances_;
};

}  // namespace vantoro
