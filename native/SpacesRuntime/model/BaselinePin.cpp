#include "native/SpacesRuntime/model/BaselinePin.h"

#include <algorithm>
#include <vector>

#include "native/SpacesRuntime/storage/ReceiptFiles.h"

namespace vantoro::BaselinePin {
namespace {

struct Member {
    Window window;
    std::vector<uint64_t> spaces;
};

bool byWindowThenPid(const Member& a, const Member& b) {
    if (a.window.id != b.window.id) return a.window.id < b.window.id;
    return a.window.pid < b.window.pid;
}

}  // namespace

platform::JsonFields::OrderedJson of(const Snapshot& snapshot) {
    std::vector<Space> spaces = snapshot.spaces;
    std::stable_sort(spaces.begin(), spaces.end(), [](const Space& a, const Space& b) { return a.id < b.id; });
    std::vector<Member> members;
    for (const auto& [window, ids] : snapshot.membership) members.push_back(Member{window, {ids.begin(), ids.end()}});
    std::stable_sort(members.begin(), members.end(), byWindowThenPid);

    platform::JsonFields::OrderedJson membership = platform::JsonFields::OrderedJson::array();
    for (const auto& member : members) {
        platform::JsonFields::OrderedJson ids = platform::JsonFields::OrderedJson::array();
        for (const uint64_t id : member.spaces) ids.push_back(id);
        membership.push_back(platform::JsonFields::OrderedJson{{"window", member.window.toJson()}, {"spaces", std::move(ids)}});
    }
    platform::JsonFields::OrderedJson out;
    out["spaces"] = Snapshot::spacesJson(spaces);
    out["membership"] = std::move(membership);
    return out;
}

std::string hash(const Snapshot& snapshot) { return ReceiptFiles::hash(ReceiptFiles::encode(of(snapshot))); }

}  // namespace vantoro::BaselinePin
