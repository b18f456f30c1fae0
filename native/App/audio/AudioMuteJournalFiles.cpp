#include "native/App/audio/AudioMuteJournalFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "native/App/audio/AudioMuteJournalFailure.h"
#include "platform/encoding/JsonReader.h"
#include "platform/encoding/Sha256.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/Directories.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/StagingFolder.h"
#include "platform/process/ProcessTable.h"

namespace vantoro::AudioMuteJournalFiles {
namespace {

using Case = AudioMuteJournalFailure::Case;
using platform::FileDescriptor;

void requireStorage(bool condition, const char* detail) { AudioMuteJournalFailure::require(condition, Case::storage, detail); }

std::optional<struct stat> statOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return status;
}

std::optional<struct stat> statOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

bool mine(const struct stat& status) { return status.st_uid == ::getuid(); }
bool noGroupOrOther(const struct stat& status) { return (status.st_mode & 0077) == 0; }

// The descriptor's and the path's status now both equal `before`.
void requireUnchanged(int descriptor, const std::filesystem::path& path, const struct stat& before, const char* detail) {
    const auto now = statOf(descriptor);
    const auto atPath = statOf(path);
    requireStorage(now && atPath && same(*now, before) && same(*atPath, before), detail);
}

FileDescriptor openDirectory(const std::filesystem::path& path) {
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
}

// Where a file of an episode is staged: beside the journal's root, so the
// root and its episodes never list a half-written file.
std::filesystem::path stagingFolderOf(const std::filesystem::path& file) {
    return file.parent_path().parent_path().parent_path() / platform::DurableFile::kStagingName;
}

// A failed durable-file step as the journal reports it: a failed write passes
// on as the system's error, every other step is `storage`.
[[noreturn]] void rethrowAsJournalFailure(const platform::DurableFileError& error) {
    if (error.step() == platform::DurableFileError::Step::write) throw std::system_error(error.code(), "write");
    throw AudioMuteJournalFailure(Case::storage, error.what());
}

}  // namespace

std::filesystem::path root() { return platform::Directories::applicationSupport() / "VantoroAudioGuard"; }

std::optional<uint64_t> birth(int32_t pid) {
    if (pid < 0) return std::nullopt;
    const auto info = platform::ProcessTable::current().info(pid);
    if (!info || info->pid != pid || info->birth < 1'000'000) return std::nullopt;
    return info->birth;
}

bool canonicalId(const std::string& id) {
    const auto parsed = platform::Uuid::parse(id);
    return parsed && parsed->string() == id;
}

std::string snapshotName(int64_t sequence) {
    char name[32];
    std::snprintf(name, sizeof name, "%03lld.json", static_cast<long long>(sequence));
    return name;
}

void directory(const std::filesystem::path& path) {
    const auto status = statOf(path);
    requireStorage(status && mine(*status) && S_ISDIR(status->st_mode) && noGroupOrOther(*status), "private directory");
}

std::string read(const std::filesystem::path& file, size_t limit) {
    // Never blocking: a pipe put in a record's place is refused as not regular, not waited on.
    const FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    AudioMuteJournalFailure::require(descriptor.isOpen(), Case::held, "file cannot be opened");
    const auto before = statOf(descriptor.get());
    requireStorage(before && mine(*before) && before->st_nlink == 1 && S_ISREG(before->st_mode) && noGroupOrOther(*before) &&
                       before->st_size >= 0 && static_cast<size_t>(before->st_size) <= limit,
                   "private regular file within its limit");
    std::string bytes;
    while (bytes.size() <= limit) {
        char chunk[4096];
        const size_t wanted = std::min(sizeof chunk, limit + 1 - bytes.size());
        const ssize_t count = ::read(descriptor.get(), chunk, wanted);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw std::system_error(errno, std::generic_category(), "read");
        if (count == 0) break;
        bytes.append(chunk, static_cast<size_t>(count));
    }
    requireStorage(bytes.size() <= limit, "file above its limit");
    requireStorage(bytes.size() == static_cast<size_t>(before->st_size), "file size changed while read");
    requireUnchanged(descriptor.get(), file, *before, "file changed while read");
    return bytes;
}

std::vector<std::string> names(const std::filesystem::path& path, size_t limit) {
    FileDescriptor descriptor = openDirectory(path);
    requireStorage(descriptor.isOpen(), "directory cannot be opened");
    const int listed = ::dup(descriptor.get());
    requireStorage(listed >= 0, "directory cannot be listed");
    DIR* stream = ::fdopendir(listed);
    if (!stream) ::close(listed);
    requireStorage(stream != nullptr, "directory cannot be listed");
    const std::unique_ptr<DIR, int (*)(DIR*)> owned(stream, ::closedir);
    const auto before = statOf(descriptor.get());
    requireStorage(before && mine(*before) && S_ISDIR(before->st_mode) && noGroupOrOther(*before), "private directory");
    std::vector<std::string> found;
    for (errno = 0;;) {
        const dirent* entry = ::readdir(stream);
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        AudioMuteJournalFailure::require(found.size() < limit, Case::held, "too many directory entries");
        found.push_back(name);
    }
    requireStorage(errno == 0, "directory listing failed");
    requireUnchanged(descriptor.get(), path, *before, "directory changed while listed");
    std::ranges::sort(found);
    return found;
}

void onceBytes(const std::filesystem::path& file, std::string_view bytes) {
    requireStorage(bytes.size() <= writeLimit, "record above 65,536 bytes");
    namespace DurableFile = platform::DurableFile;
    try {
        const platform::StagingFolder staging = platform::StagingFolder::open(stagingFolderOf(file));
        const FileDescriptor episode = DurableFile::openDirectory(file.parent_path());
        DurableFile::publish(staging, episode, file.filename().string(), bytes, DurableFile::Publish::once);
    } catch (const platform::DurableFileError& error) {
        rethrowAsJournalFailure(error);
    }
}

void syncDirectory(const std::filesystem::path& path, DirectoryPrivacy privacy) {
    const FileDescriptor descriptor = openDirectory(path);
    requireStorage(descriptor.isOpen(), "directory cannot be opened");
    const auto before = statOf(descriptor.get());
    const mode_t forbidden = privacy == DirectoryPrivacy::privateOnly ? 0077 : 0022;
    requireStorage(before && mine(*before) && S_ISDIR(before->st_mode) && (before->st_mode & forbidden) == 0,
                   "directory owner and mode");
    try {
        platform::DurableFile::syncDirectory(descriptor);
    } catch (const platform::DurableFileError& error) {
        rethrowAsJournalFailure(error);
    }
    requireUnchanged(descriptor.get(), path, *before, "directory changed while synced");
}

bool same(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino && first.st_uid == second.st_uid &&
           first.st_mode == second.st_mode && first.st_nlink == second.st_nlink && first.st_size == second.st_size &&
           first.st_mtim.tv_sec == second.st_mtim.tv_sec && first.st_mtim.tv_nsec == second.st_mtim.tv_nsec &&
           first.st_ctim.tv_sec == second.st_ctim.tv_sec && first.st_ctim.tv_nsec == second.st_ctim.tv_nsec;
}

std::string hash(std::string_view bytes) { return platform::Sha256::hex(bytes); }

nlohmann::json checkedObject(std::string_view bytes, const std::set<std::string>& keys) {
    const nlohmann::json object = platform::JsonReader::parse(bytes);
    const auto keysOf = [](const nlohmann::json& value) {
        std::set<std::string> found;
        for (const auto& item : value.items()) found.insert(item.key());
        return found;
    };
    requireStorage(object.is_object() && keysOf(object) == keys, "record keys");
    if (object.contains("guardIdentity") && object["guardIdentity"].is_object()) {
        requireStorage(keysOf(object["guardIdentity"]) == std::set<std::string>{"pid", "birth"}, "guard identity keys");
    }
    if (object.contains("records") && object["records"].is_array()) {
        const std::set<std::string> plain{"target", "original", "phase"};
        const std::set<std::string> observed{"target", "original", "phase", "observed"};
        for (const auto& record : object["records"]) {
            if (!record.is_object()) continue;
            const auto found = keysOf(record);
            requireStorage(found == plain || found == observed, "device record keys");
            requireStorage(record["target"].is_object() && keysOf(record["target"]) == std::set<std::string>{"id", "uid"},
                           "device target keys");
        }
    }
    return object;
}

void requireCanonical(const std::string& encoded, std::string_view bytes) {
    requireStorage(encoded == bytes, "record bytes are not canonical");
}

}  // namespace vantoro::AudioMuteJournalFiles
