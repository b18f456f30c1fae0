#include "native/SpacesRuntime/ledger/LocalCreateAbandonment.h"

#include <algorithm>

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {

LocalCreateAbandonment LocalCreateAbandonment::inspect(const Snapshot& before,
                                                       const std::optional<RawSpaceObservation>& observation,
                                                       const LocalSpaceAuthority& local) {
    std::optional<Membership> observed;
    std::set<uint64_t> observedSpaces;
    if (observation) {
        if (!observation->twoCompletePasses) throw JournalError(JournalError::Case::invalidProof);
        observed = observation->validated();
        for (const auto& space : observation->spaces) observedSpaces.insert(space.id);
    }
    LocalCreateAbandonment out;
    out.observation = observation;
    out.localAuthority = local;
    for (const auto& [window, spaces] : before.membership) {
        const bool unchanged = observed && observed->count(window) != 0 && observed->at(window) == spaces;
        if (!unchanged) out.changedHistoricalWindows.push_back(window);
    }
    std::stable_sort(out.changedHistoricalWindows.begin(), out.changedHistoricalWindows.end(),
                     [](const Window& a, const Window& b) { return a.id < b.id; });
    if (observation) {
        for (const auto& space : before.spaces) {
            if (observedSpaces.count(space.id) == 0) out.removedHistoricalSpaces.push_back(space.id);
        }
    }
    return out;
}

platform::JsonFields::OrderedJson LocalCreateAbandonment::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["historicalOutcome"] = "unknown";
    if (observation) out["observation"] = observation->toJson();
    out["localAuthority"] = localAuthority.toJson();
    out["changedHistoricalWindows"] = Window::listJson(changedHistoricalWindows);
    platform::JsonFields::OrderedJson removed = platform::JsonFields::OrderedJson::array();
    for (uint64_t id : removedHistoricalSpaces) removed.push_back(id);
    out["removedHistoricalSpaces"] = std::move(removed);
    return out;
}

LocalCreateAbandonment LocalCreateAbandonment::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    if (string(required(json, "historicalOutcome")) != "unknown") throw platform::DecodingError("Unknown historical outcome.");
    LocalCreateAbandonment out;
    if (const Json* value = optional(json, "observation")) out.observation = RawSpaceObservation::fromJson(*value);
    out.localAuthority = LocalSpaceAuthority::fromJson(required(json, "localAuthority"));
    out.changedHistoricalWindows = Window::listFromJson(required(json, "changedHistoricalWindows"));
    for (const auto& element : array(required(json, "removedHistoricalSpaces"), "removedHistoricalSpaces")) {
        out.removedHistoricalSpaces.push_back(uint64(element));
    }
    return out;
}

}  // namespace vantoro
