#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/encoding/Uuid.h"

namespace vantoro {

// The numeric failure files of the preview build: one small JSON record of
// named numbers per failure, in "VantoroNumericFailures/run-<RUN>-generation-<G>",
// written once (0600, in 0700 directories, never through a link): staged in
// Application Support's staging folder, synced and moved to its name without
// replacing anything, so a kill leaves it absent or whole, and never
// rewritten or removed. Anything unexpected at a path (a foreign owner, loose
// permissions, a link, a replaced directory) refuses the write and is left
// as it stands.
namespace DiagnosticFailureFile {

inline constexpr const char* rootName = "VantoroNumericFailures";
inline constexpr size_t byteLimit = 65'536;
inline constexpr size_t entryLimit = 31;

class Failure : public std::exception {
public:
    enum class Case { unsafe, bound, durability };

    explicit Failure(Case value);
    Case value() const { return value_; }
    const char* what() const noexcept override { return description_.c_str(); }
    bool operator==(Case other) const { return value_ == other; }

private:
    Case value_;
    std::string description_;
};

// Validates `bytes` as a numeric failure record: at most byteLimit bytes, an
// object of "format" 1 and the optional sections "primary" and "cleanup",
// each holding the 14 base names and only names of the record's groups
// within their rules. The parser's DecodingError passes through; every other
// refusal is Failure::bound.
void numeric(std::string_view bytes);

// Makes sure "run-<RUN>-generation-<G>" exists under `root` (0700, owned by
// this user, no link) and returns its path. Failure::bound for a negative
// generation, Failure::unsafe for anything else.
std::filesystem::path generationDirectory(const std::filesystem::path& root, const platform::Uuid& run, int64_t generation);

// Validates `bytes` (numeric) and publishes them once as `name` in
// `directory` through the staging folder beside the root ("../../.vantoro-staging"
// of `directory`): the name appears whole, synced, or not at all.
// Failure::unsafe for a bad name, an unsafe or replaced directory, an unsafe
// staging folder or an existing file; Failure::bound when the directory
// already holds more than entryLimit entries; Failure::durability when a
// write or sync fails, which leaves no file at the name. A file already moved
// to its name stays after a later failure.
void publish(std::string_view bytes, const std::filesystem::path& directory, const std::string& name);

}  // namespace DiagnosticFailureFile
}  // namespace vantoro
