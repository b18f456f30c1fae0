#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantoro {

// Joins the capture ring's export body and the cleanup diagnostic the
// capture controller kept, after validating both, so that nothing but the
// expected numeric names and the two fixed texts reaches the saved file.
namespace CleanupDiagnosticExport {

// The ten cleanup step names, sorted (a cleanup failure's code is 100 plus
// the position here), and the four cleanup failure kinds.
inline constexpr std::array<std::string_view, 10> stages{"capcut-leave-fullscreen",
                                                         "capcut-restore-fullscreen",
                                                         "fullscreen-current-owner-navigation",
                                                         "fullscreen-durable-display-teardown",
                                                         "fullscreen-owned-display-proof",
                                                         "fullscreen-prejournal-source-or-owner-observation",
                                                         "idle",
                                                         "normal-display-restore",
                                                         "restore-owned-desktops",
                                                         "stop-stream"};
inline constexpr std::array<std::string_view, 4> kinds{"fullscreen-source-changed", "fullscreen-source-unavailable",
                                                       "fullscreen-teardown-stage", "capture-or-display-cleanup"};
// The most bytes the capture body and the combined result may have.
inline constexpr size_t byteLimit = 65'536;

class Failure : public std::exception {
public:
    enum class Case { invalid, bound };

    explicit Failure(Case value) : value_(value) {}
    Case value() const { return value_; }
    const char* what() const noexcept override;

private:
    Case value_;
};

// Whether `cleanup` is a valid cleanup diagnostic: the fifteen required
// names, nothing but those and the cleanup observation names, "format" the
// integer 1, known "stage" and "failureKind" texts, a Boolean
// "ownedAdapterRetained" and finite numbers (all but "errorCode" of
// magnitude at most 1,000,000,000).
bool validCleanup(const nlohmann::json& cleanup);
// The capture body with a "cleanup" member added when one is given, as
// compact JSON with sorted keys. Failure::invalid for a body over byteLimit,
// not an object of the export's members, or an invalid cleanup diagnostic;
// Failure::bound for a result over byteLimit; a parse error is passed on.
std::string combine(std::string_view capture, const std::optional<nlohmann::json>& cleanup);

}  // namespace CleanupDiagnosticExport
}  // namespace vantoro
