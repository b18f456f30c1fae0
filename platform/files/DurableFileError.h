#pragma once

#include <stdexcept>
#include <system_error>

namespace vantoro::platform {

// A durable-file step that failed, with the error the system gave for it. Its
// description names both ("fileSync: Input/output error (errno 5)"), so a
// caller that maps it to its own error can keep what happened.
class DurableFileError : public std::runtime_error {
public:
    enum class Step {
        open,           // opening an existing file or directory
        fileType,       // the opened name is not the kind of file asked for
        create,         // the exclusive create of a new file
        write,          // writing every byte
        fileSync,       // fsync of the file
        close,          // closing the written file
        rename,         // moving the file to its final name
        directorySync,  // fsync of a directory
        clean,          // removing a staging folder's leftovers
    };

    DurableFileError(Step step, std::error_code code);

    Step step() const { return step_; }
    const std::error_code& code() const { return code_; }

private:
    Step step_;
    std::error_code code_;
};

const char* name(DurableFileError::Step step);

}  // namespace vantoro::platform
