#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/layout/DiagnosticWindow.h"
#include "native/SpacesRuntime/operations/NativeDiagnosticFrameTarget.h"

namespace vantoro {

// Where the windows whose frames the run's journal changed really are,
// according to the window server's list. An entry counts only when the list
// as a whole and the window's owner process are consistent before and after
// the read. Reads only; never changes a window.
class NativeFrameDiagnostics {
public:
    // A list entry read for a target, with the owner epoch read around it.
    struct Qualified {
        nlohmann::json entry;
        uint64_t epoch = 0;
    };
    using Lookup = std::function<std::optional<Qualified>(const NativeDiagnosticFrameTarget&)>;
    using ListRead = std::function<std::optional<nlohmann::json>()>;
    using EpochRead = std::function<uint64_t(int32_t pid)>;

    static constexpr size_t maxTargets = 2;
    static constexpr size_t maxListEntries = 8'192;

    // One journal-source window per target among the first two, in order,
    // sampled at uptime `at`; none when `at` is not finite. Without a lookup,
    // the window server's full list and the session's process epochs.
    static std::vector<DiagnosticWindow> sample(const std::vector<NativeDiagnosticFrameTarget>& targets, double at,
                                                const Lookup& lookup = {});
    // The one entry of the list for the target's window, when the owner's
    // epoch matches before and after, the list holds at most 8,192 entries
    // and every entry has a distinct non-zero 32-bit window number.
    static std::optional<Qualified> readQualified(const NativeDiagnosticFrameTarget& target, const ListRead& list,
                                                  const EpochRead& epoch);

private:
    static DiagnosticWindow sampleOne(const NativeDiagnosticFrameTarget& target, size_t slot, double at, const Lookup& lookup);
    static const nlohmann::json* onlyEntryFor(const nlohmann::json& list, uint32_t window);
};

}  // namespace vantoro
