#include "native/SpacesRuntime/ReceiptFiles.h"

#include <sys/stat.h>

#include <cerrno>

#include "native/SpacesRuntime/JournalError.h"
#include "native/SpacesRuntime/NativeDesktopVisitReview.h"
#include "native/SpacesRuntime/RunPaths.h"

namespace vantoro::ReceiptFiles {

bool existsFollowingLinks(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return true;
    if (errno == ENOENT) return false;
    throw JournalError(JournalError::Case::unsafeStorage);
}

void refuseUnjudged() { throw JournalError(JournalError::Case::unresolved); }

void refuseIfPresent(const std::filesystem::path& receipt) {
    if (!existsFollowingLinks(receipt)) return;
    NativeDesktopVisitReview::read(receipt);
    refuseUnjudged();
}

void refuseAnyPrefixed(const std::filesystem::path& directory, std::string_view prefix) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) refuseUnjudged();
    }
}

bool reachedWithoutLinks(const std::filesystem::path& path) {
    const std::filesystem::path standard = RunPaths::standardized(std::filesystem::absolute(path));
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(standard, error);
    return !error && resolved == standard;
}

std::set<std::string> entryNames(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

bool hasExactKeys(const JsonFields::Json& object, std::initializer_list<std::string_view> keys) {
    if (!object.is_object() || object.size() != keys.size()) return false;
    for (const auto key : keys) {
        if (!object.contains(std::string(key))) return false;
    }
    return true;
}

JsonFields::Json objectWithKeys(std::string_view bytes, std::initializer_list<std::string_view> keys) {
    JsonFields::Json json = JsonFields::parse(bytes);
    if (!hasExactKeys(json, keys)) throw JournalError(JournalError::Case::invalidProof);
    return json;
}

}  // namespace vantoro::ReceiptFiles
