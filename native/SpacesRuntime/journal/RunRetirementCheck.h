#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vantoro {

// What a journal must know of its run's retirement receipts before it writes.
// The journals cannot read the receipts themselves: a retirement is judged
// from the journals it retires. The caller that opens a journal hands it the
// check that reads them.
struct RunRetirementCheck {
    // Whether a retirement of the run `directory` is complete; the run then
    // takes no further write. `persisted` is the journal's last bytes when it
    // has some. Errors are thrown and never count as "not retired".
    std::function<bool(const std::filesystem::path& directory, const std::optional<std::string>& persisted)> retired;
    // Whether the owner's arrangement of the run was retired: its run journal
    // then counts as settled by review and takes no new intent.
    std::function<bool(const std::filesystem::path& directory)> ownerArrangementRetired;

    // For a journal opened only to be read: every write is refused as if the
    // run were retired, and no new intent is admitted.
    static RunRetirementCheck readOnly() {
        return {[](const std::filesystem::path&, const std::optional<std::string>&) { return true; },
                [](const std::filesystem::path&) { return true; }};
    }
};

}  // namespace vantoro
