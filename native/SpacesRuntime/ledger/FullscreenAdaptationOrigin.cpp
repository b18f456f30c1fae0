#include "native/SpacesRuntime/ledger/FullscreenAdaptationOrigin.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

constexpr size_t kMaxSpaces = 128;
constexpr size_t kMaxMembership = 512;

}  // namespace

bool FullscreenAdaptationOrigin::showsSource(const Snapshot& snapshot, const Window& window, uint64_t space, uint32_t display) {
    if (snapshot.spaces.size() > kMaxSpaces || snapshot.membership.size() > kMaxMembership) return false;
    const auto sourceSpaces = std::count_if(snapshot.spaces.begin(), snapshot.spaces.end(), [&](const Space& candidate) {
        return candidate.id == space && candidate.display == display && !candidate.ordinary;
    });
    if (sourceSpaces != 1) return false;
    const auto member = snapshot.membership.find(window);
    return member != snapshot.membership.end() && member->second == std::set<uint64_t>{space};
}

void FullscreenAdaptationOrigin::validate(const Window& window, uint64_t space, uint32_t physical) const {
    const bool valid = ordinal <= kMaxOrdinal && physical != 0 && originalManaged != 0 &&
                       showsSource(original, window, space, originalManaged);
    if (!valid) throw JournalError(JournalError::Case::invalidProof);
}

platform::JsonFields::OrderedJson FullscreenAdaptationOrigin::toJson() const { return platform::JsonRecord::write(*this); }

FullscreenAdaptationOrigin FullscreenAdaptationOrigin::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<FullscreenAdaptationOrigin>(json);
}

}  // namespace vantoro
