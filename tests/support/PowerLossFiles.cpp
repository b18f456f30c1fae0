#include "tests/support/PowerLossFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <span>
#include <stdexcept>

#include "tests/support/FileBytes.h"

namespace vantoro::testing {
namespace {

std::filesystem::path pathOf(int descriptor) {
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor));
}

void writeWhole(const std::filesystem::path& file, const std::string& bytes, mode_t mode) {
    platform::FileDescriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out || ::fchmod(out.get(), mode) != 0) throw std::runtime_error("cannot restore " + file.string());
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (out.writeAll({data})) throw std::runtime_error("cannot restore " + file.string());
}

}  // namespace

PowerLossFiles::PowerLossFiles() : installation_(*this) {}

void PowerLossFiles::cutPowerBefore(size_t index) { cut_ = calls_ + index; }

void PowerLossFiles::failNext(Call call, int error) { failure_ = {call, error}; }

bool PowerLossFiles::runUntilPowerCut(const std::function<void()>& operation) {
    try {
        operation();
        return true;
    } catch (const PowerCut&) {
        return false;
    }
}

bool PowerLossFiles::admit(Call call) {
    if (powerOff_) {
        errno = EIO;
        return false;
    }
    const size_t index = calls_++;
    if (cut_ && index == *cut_) {
        powerOff_ = true;
        throw PowerCut{};
    }
    if (failure_ && failure_->first == call) {
        errno = failure_->second;
        failure_.reset();
        return false;
    }
    return true;
}

PowerLossFiles::Directory& PowerLossFiles::directory(int descriptor) {
    const auto path = pathOf(descriptor);
    const auto found = directories_.find(path);
    if (found != directories_.end()) return found->second;
    Directory& seen = directories_[path];
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        const std::string bytes = fileBytes(entry.path());
        inodes_.push_back({bytes, bytes, static_cast<mode_t>(status.st_mode & 07777)});
        seen.names[entry.path().filename().string()] = inodes_.size() - 1;
    }
    seen.durableNames = seen.names;
    return seen;
}

int PowerLossFiles::createExclusive(int directoryDescriptor, const char* name, mode_t mode) {
    if (!admit(Call::create)) return -1;
    Directory& folder = directory(directoryDescriptor);
    const int created = platform::DurableFileOperations::system().createExclusive(directoryDescriptor, name, mode);
    if (created < 0) return created;
    inodes_.push_back({{}, {}, mode});
    folder.names[name] = inodes_.size() - 1;
    written_[created] = inodes_.size() - 1;
    return created;
}

std::error_code PowerLossFiles::writeAll(const platform::FileDescriptor& file, std::string_view bytes) {
    if (!admit(Call::write)) return {errno, std::generic_category()};
    const auto error = platform::DurableFileOperations::system().writeAll(file, bytes);
    if (!error && written_.contains(file.get())) inodes_[written_.at(file.get())].bytes.append(bytes);
    return error;
}

int PowerLossFiles::syncFile(int file) {
    if (!admit(Call::fileSync)) return -1;
    const int result = platform::DurableFileOperations::system().syncFile(file);
    if (result == 0 && written_.contains(file)) {
        Inode& inode = inodes_[written_.at(file)];
        inode.durableBytes = inode.bytes;
    }
    return result;
}

int PowerLossFiles::syncDirectory(int directoryDescriptor) {
    if (!admit(Call::directorySync)) return -1;
    Directory& folder = directory(directoryDescriptor);
    const int result = platform::DurableFileOperations::system().syncDirectory(directoryDescriptor);
    if (result == 0) folder.durableNames = folder.names;
    return result;
}

int PowerLossFiles::rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) {
    if (!admit(Call::rename)) return -1;
    Directory& source = directory(fromDirectory);
    Directory& target = directory(toDirectory);
    const int result = platform::DurableFileOperations::system().rename(fromDirectory, from, toDirectory, to, flags);
    const auto moved = source.names.find(from);
    if (result == 0 && moved != source.names.end()) {
        const size_t inode = moved->second;
        source.names.erase(moved);
        target.names[to] = inode;
    }
    return result;
}

int PowerLossFiles::removeName(int directoryDescriptor, const char* name) {
    if (powerOff_) {
        errno = EIO;
        return -1;
    }
    Directory& folder = directory(directoryDescriptor);
    const int result = platform::DurableFileOperations::system().removeName(directoryDescriptor, name);
    if (result == 0) folder.names.erase(name);
    return result;
}

bool PowerLossFiles::unchanged(const Directory& folder, const std::string& name) const {
    const auto now = folder.names.find(name);
    const auto durable = folder.durableNames.find(name);
    return now != folder.names.end() && durable != folder.durableNames.end() && now->second == durable->second &&
           inodes_[now->second].bytes == inodes_[now->second].durableBytes;
}

void PowerLossFiles::dropUnsynced(const std::filesystem::path& path, const Directory& folder, Kept& kept) const {
    std::set<std::string> names;
    for (const auto& [name, inode] : folder.names) names.insert(name);
    for (const auto& [name, inode] : folder.durableNames) names.insert(name);
    for (const auto& name : names) {
        if (unchanged(folder, name)) {
            kept.emplace(folder.names.at(name), path / name);
        } else {
            std::filesystem::remove(path / name);
        }
    }
}

void PowerLossFiles::restoreDurable(const std::filesystem::path& path, Directory& folder, Kept& kept) {
    for (const auto& [name, inode] : folder.durableNames) {
        if (unchanged(folder, name)) continue;
        const auto other = kept.find(inode);
        if (other != kept.end()) {
            if (::link(other->second.c_str(), (path / name).c_str()) != 0) throw std::runtime_error("cannot restore " + name);
            continue;
        }
        writeWhole(path / name, inodes_[inode].durableBytes, inodes_[inode].mode);
        kept.emplace(inode, path / name);
    }
    folder.names = folder.durableNames;
}

void PowerLossFiles::loseUnsyncedState() {
    // Every directory drops what no sync made durable before any name comes
    // back, so a file that keeps one name is found by the others.
    Kept kept;
    for (const auto& [path, folder] : directories_) {
        if (std::filesystem::is_directory(path)) dropUnsynced(path, folder, kept);
    }
    for (auto& [path, folder] : directories_) {
        if (std::filesystem::is_directory(path)) restoreDurable(path, folder, kept);
    }
    for (auto& inode : inodes_) inode.bytes = inode.durableBytes;
    written_.clear();
    powerOff_ = false;
    cut_.reset();
    calls_ = 0;
}

void cutPowerAtEveryCall(const std::function<void()>& arrange, const std::function<void()>& write,
                         const std::function<void(bool returned)>& check) {
    // No write of this system makes more calls than this; one that does is a fault of its own.
    constexpr size_t kMostCalls = 64;
    for (size_t cut = 0; cut < kMostCalls; ++cut) {
        arrange();
        bool returned = false;
        {
            PowerLossFiles files;
            files.cutPowerBefore(cut);
            returned = files.runUntilPowerCut(write);
            files.loseUnsyncedState();
        }
        check(returned);
        if (returned) return;
    }
    throw std::runtime_error("the write made more durable-file calls than any write should");
}

}  // namespace vantoro::testing
