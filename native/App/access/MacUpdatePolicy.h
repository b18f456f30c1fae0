#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace vantoro {

struct WebsiteAnswer;

// Which versions of this application the paired website lets connect, and
// the verified release it offers. Fetched before the helper listens, so a
// version the website no longer accepts never takes a new connection.
struct MacUpdatePolicy {
    using Version = std::array<int64_t, 3>;

    static constexpr const char* path = "api/update-policy";
    static constexpr const char* product_ = "vantoro-mac";
    static constexpr size_t maxBodyBytes = 16'383;
    static constexpr int64_t maxArchiveBytes = 268'435'456;
    static constexpr const char* unreachableText = "Cannot verify the current update policy. Check your Brasko connection.";
    static constexpr const char* unverifiedText = "The update policy could not be verified.";
    static constexpr const char* noInstallerText = "The required update has no verified installer.";

    std::string product;
    std::string origin;
    std::string minimumVersion;
    std::optional<std::string> latestVersion;
    bool available = false;
    std::optional<int64_t> bytes;
    std::optional<std::string> sha256;

    // GET "api/update-policy" under `website`; the validated policy. Throws
    // SessionListenerFailure for 429 and 5xx, MacError for any other refusal
    // or an unverifiable policy, TransportError and decoding errors unchanged.
    static QCoro::Task<MacUpdatePolicy> fetch(QUrl website);
    // The validated policy of `website`'s answer to that GET, with the errors of fetch.
    static MacUpdatePolicy fromAnswer(const WebsiteAnswer& answer, const QUrl& website);
    // Throws platform::DecodingError for a missing required key or a mistyped field.
    static MacUpdatePolicy fromJSON(const nlohmann::json& value);
    // Throws MacError::message when the policy is not for this application
    // and `website`, or asks for a version no offered installer reaches.
    void validate(const QUrl& website) const;
    // The three numbers of "N.N.N" (1 to 6 digits each); nothing otherwise.
    static std::optional<Version> parts(const std::string& version);
    // The installed version is below the minimum, or either does not parse.
    bool requiresUpdate(const std::string& installedVersion) const;
    // An installer of a later version than `installedVersion` is offered (a
    // version that does not parse counts as older).
    bool offersNewerThan(const std::string& installedVersion) const;

    bool operator==(const MacUpdatePolicy&) const = default;
};

}  // namespace vantoro
