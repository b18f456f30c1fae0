#include "native/bridge/VTNormalDisplaySplitProof.h"

namespace vantoro {
namespace {

// The two states of a preimage; nullptr unless it holds exactly two objects.
const nlohmann::json* twoStates(const std::optional<nlohmann::json>& preimage) {
    if (!preimage || !preimage->is_object()) return nullptr;
    const auto states = preimage->find("states");
    if (states == preimage->end() || !states->is_array() || states->size() != 2) return nullptr;
    if (!(*states)[0].is_object() || !(*states)[1].is_object()) return nullptr;
    return &*states;
}

// The state's `key` equals `expected` (a number compared as such).
bool holds(const nlohmann::json& state, const char* key, uint64_t expected) {
    const auto found = state.find(key);
    return found != state.end() && found->is_number() && *found == expected;
}

bool sameNumber(const nlohmann::json& a, const nlohmann::json& b, const char* key) {
    const auto left = a.find(key);
    const auto right = b.find(key);
    return left != a.end() && right != b.end() && left->is_number() && right->is_number() && *left == *right;
}

}  // namespace

bool VTNormalDisplaySplitProof(const std::optional<nlohmann::json>& current, const std::optional<nlohmann::json>& owned,
                               uint32_t physical, uint32_t virtualDisplay) {
    if (physical == 0 || virtualDisplay == 0 || physical == virtualDisplay) return false;
    const nlohmann::json* now = twoStates(current);
    const nlohmann::json* recorded = twoStates(owned);
    if (!now || !recorded) return false;
    const nlohmann::json& physicalNow = (*now)[0];
    const nlohmann::json& virtualNow = (*now)[1];
    if (!holds(physicalNow, "id", physical) || !holds(virtualNow, "id", virtualDisplay)) return false;
    if (!holds((*recorded)[1], "id", virtualDisplay)) return false;
    if (!holds(physicalNow, "mirror", 0) || !holds(virtualNow, "mirror", 0)) return false;
    if (!holds(physicalNow, "main", 1) || !holds(virtualNow, "main", 0)) return false;
    for (const char* key : {"modeID", "modeWidth", "modeHeight", "pixelWidth", "pixelHeight"}) {
        if (!sameNumber(virtualNow, (*recorded)[1], key)) return false;
    }
    return true;
}

}  // namespace vantoro
