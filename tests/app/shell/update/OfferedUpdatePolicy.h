#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/encoding/Sha256.h"
#include "tests/app/shell/update/UpdateVersions.h"

namespace vantoro::testing {

// The update policy the website double gives when it offers `archive` as
// the next version from `origin`; a test changes single keys of it.
inline nlohmann::json offeredUpdatePolicy(const std::string& origin, const std::string& archive) {
    return {{"product", "vantoro-mac"},
            {"origin", origin},
            {"minimumVersion", "0.0.0"},
            {"latestVersion", kOfferedVersion},
            {"available", true},
            {"bytes", archive.size()},
            {"sha256", platform::Sha256::hex(archive)}};
}

}  // namespace vantoro::testing
