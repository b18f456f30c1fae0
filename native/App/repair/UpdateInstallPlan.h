#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro {

// What the update helper is told to check and install: written as
// "plan.json" beside "update.zip" in the attempt's work directory.
struct UpdateInstallPlan {
    static constexpr const char* fileName = "plan.json";

    int32_t parentPID = 0;  // the application that hands over; the installer waits for its end
    std::string oldVersion;
    std::string newVersion;
    std::string sha256;
    int64_t bytes = 0;

    nlohmann::ordered_json toJSON() const;
    // Writes the plan compactly and atomically into `directory`, mode 0600;
    // its path. File errors pass through.
    std::filesystem::path write(const std::filesystem::path& directory) const;

    bool operator==(const UpdateInstallPlan&) const = default;
};

}  // namespace vantoro
