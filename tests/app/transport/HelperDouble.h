#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantoro::testing {

// A test bundle whose Contents/Helpers/mac-transport is the helper double
// (tests/doubles/MacTransportDouble.cpp), with the double's script and the
// logs it writes next to it.
class HelperDouble {
public:
    // Builds `bundle` with an Info.plist carrying `shortVersion` (none: the key is left out).
    HelperDouble(std::filesystem::path bundle, std::optional<std::string> shortVersion);

    const std::filesystem::path& bundle() const { return bundle_; }
    std::filesystem::path helper() const;
    // The script of every launch, or of launch `launch` only.
    void script(const std::vector<std::string>& lines, int launch = 0) const;
    // A file the script can wait for (await-file, hold-input); `touch` creates it.
    std::filesystem::path marker(const std::string& name) const;
    void touch(const std::string& name) const;

    // Every complete line of the double's log.
    std::vector<nlohmann::json> log() const;
    // The entries of one launch that carry `key`.
    std::vector<nlohmann::json> entries(int launch, const std::string& key) const;
    std::optional<nlohmann::json> configuration(int launch) const;
    // The records launch `launch` read: {"kind","length","pts","hex"}.
    std::vector<nlohmann::json> records(int launch) const { return entries(launch, "kind"); }
    // The JSON messages of record kind `kind` that launch `launch` read, decoded.
    std::vector<nlohmann::json> messages(int launch, int kind) const;
    // Every byte launch `launch` read from its standard input.
    std::vector<uint8_t> input(int launch) const;
    int launches() const;

private:
    std::filesystem::path bundle_;
};

}  // namespace vantoro::testing
