#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vantoro {

// Why the fullscreen source was not proven while the capture stop observed
// it, in numbers only: the last failed check and the last unavailable read
// of the open cleanup phase, and how many reads were unavailable in the whole
// stop. Outside a phase every call returns its input and records nothing.
//
// The state is process-wide and unlocked: the resolver reads and the capture
// stop all run on the main thread, and a phase is open only for one
// synchronous observation.
class NativeFullscreenResolverDiagnostic final {
public:
    NativeFullscreenResolverDiagnostic() = delete;

    // The read at which the source was found unavailable (raw values 7 to 9
    // are not used).
    enum class Site : int64_t {
        axWindows = 1,
        exactAXDeadline = 2,
        exactAXMissing = 3,
        onscreenRows = 4,
        onscreenIdentifiers = 5,
        fullscreenAttribute = 6,
        initialRoute = 10,
        initialForeground = 11,
        candidateDeadline = 12,
        uniqueBinding = 13,
    };
    static std::optional<Site> site(int64_t rawValue);

    // The proof conditions, in their fixed order: a check's number is its
    // 1-based position here, and its name is its field name in reports.
    enum class Check {
        axWindowsRead,
        axWindowsArray,
        axWindowsBound,
        deadline,
        exactAXPresent,
        onscreenArray,
        onscreenBound,
        cgCount,
        cgUnique,
        fullscreenRead,
        fullscreenPresent,
        fullscreenBoolean,
        fullscreenCast,
        axTrusted,
        foregroundPresent,
        foregroundPositive,
        foregroundNotSelf,
        expectedForegroundEntry,
        expectedForegroundExit,
        routeStable,
        currentPresent,
        currentPositive,
        spacePresent,
        candidateID,
        candidateFullscreen,
        candidateCG,
        candidateMembersPresent,
        candidateMembersSingle,
        candidateMemberExpected,
        uniqueBinding,
        bindingPresent,
    };
    static constexpr int64_t kCheckCount = 31;
    static int64_t number(Check check) { return static_cast<int64_t>(check) + 1; }
    static std::string_view name(Check check);

    // Counts a report may carry, with the largest value each admits.
    enum class Count { axWindows, onscreen, candidates };
    static std::string_view name(Count count);

    // Returns `condition`; a false one inside a phase records the check.
    static bool check(bool condition, Check check);
    // Returns `value`; an absent one inside a phase records the check.
    template <typename Value>
    static std::optional<Value> optional(std::optional<Value> value, Check which) {
        check(value.has_value(), which);
        return value;
    }
    // Inside a phase, records the site and counts one more unavailable read.
    static void unavailable(Site site);

    // The per-call record is kept inert: these accept their arguments and do nothing.
    static void count(int64_t value, Count count);
    static void succeeded();
    static void reset();
    static void begin(int64_t call);
    static void end();
    static std::optional<std::map<std::string, int64_t>> failureFields();

    // Phase 1, 2 or 3 opens recording (any other number leaves it off) and
    // clears the phase's site and check; the unavailable count runs on.
    static void beginCleanup(int64_t phase);
    static void endCleanup();
    static void resetCleanup();
    static std::map<std::string, int64_t> cleanupFields();

    static std::set<std::string> fieldNames();
    static bool validField(std::string_view name, double value);
};

}  // namespace vantoro
