#include "native/SpacesRuntime/calibration/StickyQualificationCache.h"

#include <sys/stat.h>

#include <cerrno>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/files/Directories.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro::StickyQualificationCache {
namespace {

// The canonical form of a consistent qualification, or nothing.
std::optional<StickyHostQualification> decode(const std::string& bytes) {
    try {
        auto qualification = StickyHostQualification::fromJson(platform::JsonFields::parse(bytes));
        if (platform::JsonWriter::canonical(qualification.toJson()) != bytes) return std::nullopt;
        qualification.validate();
        return qualification;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::filesystem::path directory() { return platform::Directories::applicationSupport() / kDirectoryName; }

std::optional<StickyHostQualification> read(const NativeQualifiedStickyProvider::Host& host) {
    const auto folder = directory();
    if (!SecureStorage::statNoFollow(folder)) return std::nullopt;
    SecureStorage::requirePrivateDirectory(folder);
    const auto bytes = SecureStorage::read(folder / kFileName, SecureStorage::kReceiptRead);
    if (!bytes) return std::nullopt;
    auto qualification = decode(*bytes);
    if (!qualification || qualification->osBuild != host.osBuild ||
        qualification->nativeSourceSHA256 != host.nativeSourceSHA256) {
        return std::nullopt;
    }
    return qualification;
}

void write(const StickyHostQualification& qualification) {
    const auto folder = directory();
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw JournalError(JournalError::Case::durability);
    SecureStorage::requirePrivateDirectory(folder);
    // Staged in Application Support beside the cache's folder, as the run journals are.
    SecureStorage::replace(folder / kFileName, platform::JsonWriter::canonical(qualification.toJson()),
                           folder.parent_path() / SecureStorage::kStagingName);
}

}  // namespace vantoro::StickyQualificationCache
