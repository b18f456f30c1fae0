#include "native/SpacesRuntime/model/ProspectiveCreateEvidence.h"

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"

namespace vantoro {
std::set<Window> ProspectiveCreateEvidence::validate(const std::string& osBuild, const std::string& nativeSourceSHA256) const {
    if (qualification.osBuild != osBuild || qualification.nativeSourceSHA256 != nativeSourceSHA256) {
        throw JournalError(JournalError::Case::unqualified);
    }
    qualification.validate();
    requireProof(version == 1 && before.membership.size() <= 512);
    std::set<Window> tagged;
    std::set<uint32_t> numbers;
    std::set<Window> sticky;
    for (const auto& tag : tags) {
        requireProof(tagged.insert(tag.window).second && numbers.insert(tag.window.id).second);
        requireProof(tag.first == tag.second && tag.first != 0);
        if ((tag.first & qualification.mask) != 0) sticky.insert(tag.window);
    }
    std::set<Window> known;
    for (const auto& [window, spaces] : before.membership) known.insert(window);
    requireProof(tagged == known);
    for (const auto& window : sticky) requireProof(controlled.count(window) == 0);
    return sticky;
}

platform::JsonFields::OrderedJson ProspectiveCreateEvidence::toJson() const { return platform::JsonRecord::write(*this); }

ProspectiveCreateEvidence ProspectiveCreateEvidence::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<ProspectiveCreateEvidence>(json);
}

}  // namespace vantoro
