#include "platform/files/DurableFileOperations.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <span>

namespace vantoro::platform {
namespace {

class SystemFileOperations final : public DurableFileOperations {
public:
    int createExclusive(int directory, const char* name, mode_t mode) override {
        return ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }
    std::error_code writeAll(const FileDescriptor& file, std::string_view bytes) override {
        const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return file.writeAll({data});
    }
    int syncFile(int file) override { return ::fsync(file); }
    int syncDirectory(int directory) override { return ::fsync(directory); }
    int rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) override {
        return ::renameat2(fromDirectory, from, toDirectory, to, flags);
    }
    int removeName(int directory, const char* name) override { return ::unlinkat(directory, name, 0); }
};

std::atomic<DurableFileOperations*>& installed() {
    static std::atomic<DurableFileOperations*> operations{&DurableFileOperations::system()};
    return operations;
}

}  // namespace

DurableFileOperations& DurableFileOperations::system() {
    static SystemFileOperations operations;
    return operations;
}

DurableFileOperations& DurableFileOperations::current() { return *installed().load(); }

DurableFileOperations::Installation::Installation(DurableFileOperations& operations)
    : previous_(installed().exchange(&operations)) {}

DurableFileOperations::Installation::~Installation() { installed().store(previous_); }

}  // namespace vantoro::platform
