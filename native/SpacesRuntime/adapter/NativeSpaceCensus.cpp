#include "native/SpacesRuntime/adapter/NativeSpaceCensus.h"

namespace vantoro::NativeSpaceCensus {
namespace {

constexpr size_t kMaximumHiddenCandidates = 48;

bool onOneOrdinarySpace(const std::set<uint64_t>& spaces, const std::set<uint64_t>& ordinary) {
    return spaces.size() == 1 && ordinary.count(*spaces.begin());
}

}  // namespace

int64_t subroleCode(const std::optional<std::string>& subrole) {
    if (!subrole) return 0;
    if (*subrole == "AXStandardWindow") return 1;
    if (*subrole == "AXDialog") return 2;
    if (*subrole == "AXSystemDialog") return 3;
    if (*subrole == "AXFloatingWindow") return 4;
    return -1;
}

bool hiddenOnVisitedDesktop(const std::set<uint64_t>& spaces, const std::set<uint64_t>& ordinary,
                            std::optional<bool> onscreen, uint64_t current, const std::optional<std::set<uint64_t>>& cached) {
    if (!onscreen || *onscreen) return false;
    if (!onOneOrdinarySpace(spaces, ordinary)) return false;
    if (spaces == std::set<uint64_t>{current}) return true;
    return cached && *cached == spaces;
}

std::optional<std::set<Window>> cachedHiddenRequired(const std::vector<NativeSpaceCensusEntry>& entries, uint64_t epoch,
                                                     const std::set<uint64_t>& ordinary,
                                                     const NativeSpaceHiddenWindows& cache) {
    if (entries.empty() || entries.size() > kMaximumHiddenCandidates || epoch == 0) return std::nullopt;
    std::set<uint32_t> numbers;
    for (const auto& entry : entries) {
        if (!numbers.insert(entry.id).second) return std::nullopt;
    }
    std::set<Window> hidden;
    for (const auto& entry : entries) {
        const std::set<uint64_t> spaces(entry.spaces.begin(), entry.spaces.end());
        if (entry.onscreen != false || !onOneOrdinarySpace(spaces, ordinary)) return std::nullopt;
        const Window window{entry.id, entry.pid, epoch};
        const auto cached = cache.find(window);
        if (cached == cache.end() || cached->second != spaces) return std::nullopt;
        hidden.insert(window);
    }
    return hidden;
}

std::set<Window> actionable(const Membership& membership, const NativeSpaceBindings& bindings,
                            const std::set<uint64_t>& ordinary) {
    std::set<Window> windows;
    for (const auto& binding : bindings) {
        const auto found = membership.find(binding.first);
        if (found != membership.end() && onOneOrdinarySpace(found->second, ordinary)) windows.insert(binding.first);
    }
    return windows;
}

}  // namespace vantoro::NativeSpaceCensus
