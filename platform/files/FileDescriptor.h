#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <system_error>
#include <utility>

namespace vantoro::platform {

// An open file descriptor, closed when its owner is destroyed or resets it.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { reset(); }

    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    explicit operator bool() const { return isOpen(); }
    // Closes the descriptor now; a closing error is ignored, as nothing could be done about it.
    void reset();
    // Hands the descriptor over without closing it; this owner is then empty.
    int release() { return std::exchange(descriptor_, -1); }

    // Writes every byte of `parts`, in order, gathered into one call where the
    // kernel takes it all at once (a pipe writer blocks until it has); partial
    // writes and interruptions continue where they stopped. The error of the
    // write that failed, or none.
    std::error_code writeAll(std::initializer_list<std::span<const uint8_t>> parts) const;

private:
    int descriptor_ = -1;
};

}  // namespace vantoro::platform
