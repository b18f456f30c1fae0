#include "native/SpacesRuntime/ledger/MoveQualificationEvidence.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vantoro {

platform::JsonFields::OrderedJson MoveQualificationEvidence::toJson() const { return platform::JsonRecord::write(*this); }

MoveQualificationEvidence MoveQualificationEvidence::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<MoveQualificationEvidence>(json);
}

bool MoveQualificationEvidence::admissibleResult(const BridgeMoveResult& result) {
    static constexpr std::array<std::string_view, 8> keys = {"attempted",   "clean",           "tagError", "moveError",
                                                             "tagObserved", "cleanupObserved", "token",    "bridgeVersion"};
    if (result.size() > keys.size()) return false;
    for (const auto& [key, value] : result) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) return false;
    }
    return true;
}

}  // namespace vantoro
