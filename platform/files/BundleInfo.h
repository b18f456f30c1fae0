#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vantoro::platform {

// The application bundle and its Info.plist: the one place the bundle's
// identity, versions and resources are read from at run time.
struct BundleInfo {
    std::filesystem::path url;  // .../Vantoro.app
    std::string identifier;     // CFBundleIdentifier
    std::string shortVersion;   // CFBundleShortVersionString
    std::optional<int64_t> journalReaderVersion;  // VantoroJournalReaderVersion

    std::filesystem::path contents() const { return url / "Contents"; }
    std::filesystem::path resources() const { return contents() / "Resources"; }
    std::filesystem::path helpers() const { return contents() / "Helpers"; }
    std::filesystem::path executable() const { return contents() / "MacOS" / "VantoroMac"; }
    std::filesystem::path resource(const std::string& name) const { return resources() / name; }

    // Reads `bundle`/Contents/Info.plist; nothing when it is missing or not a property list.
    static std::optional<BundleInfo> load(const std::filesystem::path& bundle);
    // The bundle this process runs from: $VANTORO_MAIN_BUNDLE when set,
    // otherwise the bundle around the executable (.../Contents/MacOS/<exe>).
    static std::optional<BundleInfo> main();
    static std::optional<std::filesystem::path> mainURL();
};

}  // namespace vantoro::platform
