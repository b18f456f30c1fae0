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

platform::JsonFields::OrderedJson ProspectiveCreateEvidence::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["version"] = version;
    out["before"] = before.toJson();
    out["controlled"] = Window::listJson(std::vector<Window>(controlled.begin(), controlled.end()));
    out["qualification"] = qualification.toJson();
    platform::JsonFields::OrderedJson list = platform::JsonFields::OrderedJson::array();
    for (const auto& tag : tags) list.push_back(tag.toJson());
    out["tags"] = std::move(list);
    return out;
}

ProspectiveCreateEvidence ProspectiveCreateEvidence::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    ProspectiveCreateEvidence out;
    out.version = int64(required(json, "version"));
    out.before = Snapshot::fromJson(required(json, "before"));
    for (const auto& window : Window::listFromJson(required(json, "controlled"))) out.controlled.insert(window);
    out.qualification = StickyHostQualification::fromJson(required(json, "qualification"));
    for (const auto& element : array(required(json, "tags"), "tags")) out.tags.push_back(StableWindowTagEvidence::fromJson(element));
    return out;
}

}  // namespace vantoro
