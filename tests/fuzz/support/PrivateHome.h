#pragma once

#include <map>
#include <optional>
#include <string>

#include "tests/fuzz/support/PrivateFolder.h"

namespace vantoro::fuzz {

// A private home for the readers that look in the user's folders
// (Application Support, the simulated Mac's state): HOME and the XDG folders
// point into a fresh private folder while this lives, and are put back as
// they were when it goes. One per corpus replay, and one for the whole life
// of a fuzzing process.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    void set(const std::string& name, const std::optional<std::string>& value);

    PrivateFolder folder_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vantoro::fuzz
