#pragma once

#include <cstdint>
#include <string>

namespace vantoro::platform {

// Power assertions against idle system sleep, answered by the simulated
// Mac's power manager. Results are status codes in the power manager's own
// terms: 0 for success, an error code otherwise.
namespace PowerManagement {

inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kError = static_cast<int32_t>(0xE00002BC);
inline constexpr int32_t kNotFound = static_cast<int32_t>(0xE00002F0);
inline constexpr const char* kPreventUserIdleSystemSleep = "PreventUserIdleSystemSleep";
inline constexpr const char* kUserIsActive = "UserIsActive";

struct CreateResult {
    int32_t status = kError;
    uint32_t id = 0;
};

// Takes an assertion of `type` named `name` for this process. Faultable as
// "powerAssertionCreate": "fail" answers the rule's code (or kError), "return"
// answers {"status", "id"} as given.
CreateResult createAssertion(const std::string& type, const std::string& name);
// Releases assertion `id`. Faultable as "powerAssertionRelease": "fail"
// answers the rule's code (or kError) and keeps the assertion.
int32_t releaseAssertion(uint32_t id);

// Declares that a local user is active, as the remote user's input should
// count, so the displays wake and stay awake; recorded as a "UserIsActive"
// assertion. `assertion` is the id of an earlier declaration (0 at first),
// updated to the one now held. Faultable as "powerDeclareUserActivity":
// "fail" answers the rule's code (or kError).
int32_t declareUserActivity(const std::string& name, uint32_t& assertion);

}  // namespace PowerManagement
}  // namespace vantoro::platform
