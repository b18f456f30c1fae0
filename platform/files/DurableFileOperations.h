#pragma once

#include <sys/types.h>

#include <string_view>
#include <system_error>

#include "platform/files/FileDescriptor.h"

namespace vantoro::platform {

// The system calls the durable-file steps are made of, behind one narrow
// interface so that a test can stand between the steps and the file system:
// fail any one of them, or remember what a sync has made durable and drop the
// rest as a power loss would. Each call answers as the system call does (-1
// with errno set on failure). The application only ever uses system().
class DurableFileOperations {
public:
    virtual ~DurableFileOperations() = default;

    // openat with O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC.
    virtual int createExclusive(int directory, const char* name, mode_t mode) = 0;
    // Writes every byte; the error of the write that failed, or none.
    virtual std::error_code writeAll(const FileDescriptor& file, std::string_view bytes) = 0;
    // fsync of a written file.
    virtual int syncFile(int file) = 0;
    // fsync of a directory.
    virtual int syncDirectory(int directory) = 0;
    // renameat2 (flags 0 replaces the target, RENAME_NOREPLACE refuses to).
    virtual int rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) = 0;
    // unlinkat of a file name.
    virtual int removeName(int directory, const char* name) = 0;

    // The real calls.
    static DurableFileOperations& system();
    // The operations the durable-file steps use now: system() unless a test
    // has installed others.
    static DurableFileOperations& current();

    // Puts `operations` in place of the current ones for this object's life
    // (tests only; installations nest and must end in reverse order).
    class Installation {
    public:
        explicit Installation(DurableFileOperations& operations);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        DurableFileOperations* previous_;
    };
};

}  // namespace vantoro::platform
