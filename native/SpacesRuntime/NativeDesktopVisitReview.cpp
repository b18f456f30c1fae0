#include "native/SpacesRuntime/NativeDesktopVisitReview.h"

#include <algorithm>
#include <vector>

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/SecureStorage.h"
#include "native/SpacesRuntime/Sha256Text.h"
#include "platform/JsonWriter.h"

namespace vantoro::NativeDesktopVisitReview {
namespace {

constexpr SecureStorage::ReadPolicy kGuardedRead{kReadLimit, 4096, JournalError::Case::bound, JournalError::Case::bound, false};

struct Member {
    Window window;
    std::vector<uint64_t> spaces;
};

}  // namespace

std::string encode(const JsonFields::OrderedJson& value) { return platform::JsonWriter::canonical(value); }

std::string hash(std::string_view bytes) { return Sha256Text::of(bytes); }

std::string read(const std::filesystem::path& file) {
    auto bytes = SecureStorage::read(file, kGuardedRead);
    if (!bytes) throw JournalError(JournalError::Case::unsafeStorage);
    return std::move(*bytes);
}

std::string baselineHash(const Snapshot& snapshot) {
    std::vector<Member> members;
    for (const auto& [window, spaces] : snapshot.membership) members.push_back(Member{window, {spaces.begin(), spaces.end()}});
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.window.id != b.window.id ? a.window.id < b.window.id : a.window.pid < b.window.pid;
    });
    std::vector<Space> spaces = snapshot.spaces;
    std::stable_sort(spaces.begin(), spaces.end(), [](const Space& a, const Space& b) { return a.id < b.id; });

    JsonFields::OrderedJson membership = JsonFields::OrderedJson::array();
    for (const auto& member : members) {
        JsonFields::OrderedJson entry;
        entry["window"] = member.window.toJson();
        entry["spaces"] = member.spaces;
        membership.push_back(std::move(entry));
    }
    JsonFields::OrderedJson pin;
    pin["spaces"] = Snapshot::spacesJson(spaces);
    pin["membership"] = std::move(membership);
    return hash(encode(pin));
}

}  // namespace vantoro::NativeDesktopVisitReview
