#include "native/SpacesRuntime/storage/ReceiptFiles.h"

#include <sys/stat.h>

#include <cerrno>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/process/HostIdentity.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Sha256.h"

namespace vantoro::ReceiptFiles {
namespace {

constexpr SecureStorage::ReadPolicy kGuardedRead{kReadLimit, 4096, JournalError::Case::bound, JournalError::Case::bound, false};

std::string readWith(const std::filesystem::path& file, const SecureStorage::ReadPolicy& policy) {
    auto bytes = SecureStorage::read(file, policy);
    if (!bytes) throw JournalError(JournalError::Case::unsafeStorage);
    return std::move(*bytes);
}

}  // namespace

std::string encode(const platform::JsonFields::OrderedJson& value) { return platform::JsonWriter::canonical(value); }

std::string hash(std::string_view bytes) { return platform::Sha256::hex(bytes); }

void write(const platform::JsonFields::OrderedJson& value, const std::filesystem::path& file) {
    const std::string bytes = encode(value);
    JournalError::require(bytes.size() <= kReadLimit, JournalError::Case::bound);
    SecureStorage::CreateFailures failures;
    failures.create = JournalError::Case::recoveryOnly;
    failures.write = JournalError::Case::durability;
    failures.directory = JournalError::Case::durability;
    SecureStorage::createOnce(file, bytes, failures);
}

std::string read(const std::filesystem::path& file) { return readWith(file, kGuardedRead); }

std::string readManifest(const std::filesystem::path& file) { return read(file); }

std::string readStable(const std::filesystem::path& file) { return readWith(file, SecureStorage::kReceiptRead); }

std::string hostUUID() {
    const auto uuid = platform::HostIdentity::hostUUID();
    if (!uuid || *uuid == "00000000-0000-0000-0000-000000000000") throw JournalError(JournalError::Case::unqualified);
    return *uuid;
}

bool existsFollowingLinks(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return true;
    if (errno == ENOENT) return false;
    throw JournalError(JournalError::Case::unsafeStorage);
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

bool hasExactKeys(const platform::JsonFields::Json& object, std::initializer_list<std::string_view> keys) {
    if (!object.is_object() || object.size() != keys.size()) return false;
    for (const auto key : keys) {
        if (!object.contains(std::string(key))) return false;
    }
    return true;
}

platform::JsonFields::Json objectWithKeys(std::string_view bytes, std::initializer_list<std::string_view> keys) {
    platform::JsonFields::Json json = platform::JsonFields::parse(bytes);
    if (!hasExactKeys(json, keys)) throw JournalError(JournalError::Case::invalidProof);
    return json;
}

}  // namespace vantoro::ReceiptFiles
