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

const char* LocalCreateAbandonment::outcomeText(HistoricalOutcome) { return "unknown"; }

LocalCreateAbandonment::HistoricalOutcome LocalCreateAbandonment::outcomeFromJson(const platform::JsonFields::Json& json) {
    if (platform::JsonFields::string(json) != "unknown") throw platform::DecodingError("Unknown historical outcome.");
    return HistoricalOutcome::unknown;
}

platform::JsonFields::OrderedJson LocalCreateAbandonment::toJson() const { return platform::JsonRecord::write(*this); }

LocalCreateAbandonment LocalCreateAbandonment::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<LocalCreateAbandonment>(json);
}

}  // namespace vantoro
