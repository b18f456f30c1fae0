#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/BuildPaths.h"

namespace vantoro::testing {

// A copy of this build's bundle under `home` whose manifest names `version`,
// as a reviewer of another version runs it.
struct ReviewerBundle {
    std::filesystem::path bundle;
    // The manifest's bytes.
    std::string manifest;

    static ReviewerBundle make(const std::filesystem::path& home, const std::string& version) {
        ReviewerBundle made{home / ("Reviewer-" + version + ".app"), {}};
        std::filesystem::create_directories(made.bundle / "Contents/Resources");
        std::filesystem::copy_file(std::filesystem::path(testBundle()) / "Contents/Info.plist",
                                   made.bundle / "Contents/Info.plist");
        auto manifest =
            nlohmann::json::parse(readAll(std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json"));
        manifest["version"] = version;
        made.manifest = manifest.dump();
        writeFile(made.bundle / "Contents/Resources/release-source.json", made.manifest);
        return made;
    }
};

}  // namespace vantoro::testing
