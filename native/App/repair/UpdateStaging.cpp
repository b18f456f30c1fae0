#include "native/App/repair/UpdateStaging.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "platform/encoding/Uuid.h"
#include "platform/files/Directories.h"

namespace vantoro::UpdateStaging {
namespace {

constexpr auto kPrivate = std::filesystem::perms::owner_all;

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

std::filesystem::path root() { return platform::Directories::caches() / "com.vantoro.brasko.preview" / "updates"; }

std::filesystem::path createAttempt() {
    const auto updates = root();
    std::filesystem::create_directories(updates);
    std::filesystem::permissions(updates, kPrivate, std::filesystem::perm_options::replace);
    std::string name = platform::Uuid::random().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    const auto attempt = updates / name;
    // A fresh name: an existing directory (or anything else) there is a failure, never reused.
    if (::mkdir(attempt.c_str(), 0700) != 0) fail("Could not create the update work directory", attempt, errno);
    std::filesystem::permissions(attempt, kPrivate, std::filesystem::perm_options::replace);
    return attempt;
}

}  // namespace vantoro::UpdateStaging
