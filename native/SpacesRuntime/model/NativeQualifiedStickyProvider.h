#pragma once

#include <string>

namespace vantoro {

// What a sticky-window qualification is bound to: the operating-system build
// and the application source it was measured on.
class NativeQualifiedStickyProvider {
public:
    struct Host {
        std::string osBuild;
        std::string nativeSourceSHA256;

        bool operator==(const Host&) const = default;
    };

    // This host: the build (1 to 127 characters) and the SHA-256 of the main
    // bundle's "release-source.json", which must be a regular file (not a
    // link) of 1 to 2,000,000 bytes. A failed check is
    // JournalError::unqualified; an error reading the file passes through.
    static Host currentHost();

    static constexpr size_t kBuildLimit = 127;
    static constexpr size_t kManifestLimit = 2'000'000;
};

}  // namespace vantoro
