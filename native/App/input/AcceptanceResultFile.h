#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/files/FileDescriptor.h"

namespace vantoro::input {

// The self-test's result file: created new for this run only, then one
// compact JSON line with sorted keys per result, each synchronized to disk.
class AcceptanceResultFile {
public:
    // Creates the file write-only, exclusive and without following a link,
    // mode 0600; nothing when anything (a file, a link) stands at the path
    // or the folder refuses it.
    static std::optional<AcceptanceResultFile> create(const std::string& path);

    // Appends `result` and a line feed, then synchronizes; throws
    // std::system_error when writing or synchronizing fails.
    void append(const nlohmann::json& result) const;

private:
    explicit AcceptanceResultFile(platform::FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}
    platform::FileDescriptor descriptor_;
};

}  // namespace vantoro::input
