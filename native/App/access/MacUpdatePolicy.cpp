#include "native/App/access/MacUpdatePolicy.h"

#include <regex>

#include "native/App/access/SessionListenerFailure.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/WebsiteClient.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro {
namespace {

std::string trimmedSlashes(std::string text) {
    while (!text.empty() && text.front() == '/') text.erase(text.begin());
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

bool lowerHexDigest(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

QCoro::Task<MacUpdatePolicy> MacUpdatePolicy::fetch(QUrl website) {
    co_return fromAnswer(co_await getFrom(website, path, static_cast<qint64>(maxBodyBytes)), website);
}

MacUpdatePolicy MacUpdatePolicy::fromAnswer(const WebsiteAnswer& answer, const QUrl& website) {
    if (answer.status == 429 || (answer.status >= 500 && answer.status <= 599)) throw SessionListenerFailure();
    if (answer.status != 200 || answer.received == AnswerBody::overBound) throw MacError::message(unreachableText);
    const MacUpdatePolicy policy =
        fromJSON(platform::JsonFields::parse(std::string_view(answer.body.constData(), answer.body.size())));
    policy.validate(website);
    return policy;
}

MacUpdatePolicy MacUpdatePolicy::fromJSON(const nlohmann::json& value) {
    using namespace platform::JsonFields;
    const Json& object = platform::JsonFields::object(value, "update policy");
    MacUpdatePolicy policy;
    policy.product = string(required(object, "product"));
    policy.origin = string(required(object, "origin"));
    policy.minimumVersion = string(required(object, "minimumVersion"));
    policy.available = boolean(required(object, "available"));
    if (const Json* latest = optional(object, "latestVersion")) policy.latestVersion = string(*latest);
    if (const Json* size = optional(object, "bytes")) policy.bytes = int64(*size);
    if (const Json* digest = optional(object, "sha256")) policy.sha256 = string(*digest);
    return policy;
}

void MacUpdatePolicy::validate(const QUrl& website) const {
    const std::string address = website.toString(QUrl::FullyEncoded).toStdString();
    if (product != product_ || trimmedSlashes(origin) != trimmedSlashes(address)) throw MacError::message(unverifiedText);
    const auto minimum = parts(minimumVersion);
    if (!minimum) throw MacError::message(unverifiedText);
    std::optional<Version> latest;
    if (available) {
        latest = latestVersion ? parts(*latestVersion) : std::nullopt;
        const bool sized = bytes && *bytes >= 1 && *bytes <= maxArchiveBytes;
        if (!latest || !sized || !sha256 || !lowerHexDigest(*sha256)) throw MacError::message(unverifiedText);
    }
    if (minimumVersion == "0.0.0") return;
    if (latest && *latest >= *minimum) return;
    throw MacError::message(noInstallerText);
}

std::optional<MacUpdatePolicy::Version> MacUpdatePolicy::parts(const std::string& version) {
    static const std::regex pattern("^([0-9]{1,6})\\.([0-9]{1,6})\\.([0-9]{1,6})$");
    std::smatch match;
    if (!std::regex_match(version, match, pattern)) return std::nullopt;
    return Version{std::stoll(match[1]), std::stoll(match[2]), std::stoll(match[3])};
}

bool MacUpdatePolicy::requiresUpdate(const std::string& installedVersion) const {
    const auto installed = parts(installedVersion);
    const auto minimum = parts(minimumVersion);
    return !installed || !minimum || *installed < *minimum;
}

bool MacUpdatePolicy::offersNewerThan(const std::string& installedVersion) const {
    if (!available || !latestVersion) return false;
    const auto installed = parts(installedVersion);
    const auto latest = parts(*latestVersion);
    return !installed || !latest || *installed < *latest;
}

}  // namespace vantoro
