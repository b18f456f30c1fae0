#include "native/SpacesRuntime/model/ProspectiveCreateEvidence.h"

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

void require(bool condition) {
    if (!condition) throw JournalError(JournalError::Case::invalidProof);
}

}  // namespace

std::set<Window> ProspectiveCreateEvidence::validate(const std::string& osBuild, const std::string& nativeSourceSHA256) const {
    if (qualification.osBuild != osBuild || qualification.nativeSourceSHA256 != nativeSourceSHA256) {
        throw JournalError(JournalError::Case::unqualified);
    }
    qualification.validate();
    require(version == 1 && before.membership.size() <= 512);
    std::set<Window> tagged;
    std::set<uint32_t> numbers;
    std::set<Window> sticky;
    for (const auto& tag : tags) {
        require(tagged.insert(tag.window).second && numbers.insert(tag.window.id).second);
        require(tag.first == tag.second && tag.first != 0);
        if ((tag.first & qualification.mask) != 0) sticky.insert(tag.window);
    }
    std::set<Window> known;
    for (const auto& [window, spaces] : before.membership) known.insert(window);
    require(tagged == known);
    for (const auto& window : sticky) require(controlled.count(window) == 0);
    return sticky;
}

platform::JsonFields::OrderedJson ProspectiveCreateEvidence::toJson() const { return platform::JsonRecord::write(*this); }

ProspectiveCreateEvidence ProspectiveCreateEvidence::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<ProspectiveCreateEvidence>(json);
}

}  // namespace vantoro
