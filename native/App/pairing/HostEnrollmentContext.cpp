#include "native/App/pairing/HostEnrollmentContext.h"

#include <algorithm>
#include <cmath>

#include <QUrl>

#include "native/App/pairing/HostEnrollmentError.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/P256PublicKey.h"
#include "platform/encoding/Sha256.h"
#include "platform/encoding/JsonReader.h"

namespace vantoro {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view kFragmentPrefix = "vantoro-pair-v2=";
constexpr int64_t kWindowMilliseconds = 120'000;
constexpr int64_t kClockSkewMilliseconds = 5'000;
constexpr double kLargestExactInteger = 9'007'199'254'740'991.0;  // 2^53 - 1
const std::set<std::string> kPayloadKeys{"version",   "origin",    "code",   "codeHash",  "nonce",
                                         "browserKey", "requestId", "secret", "createdAt", "expires"};

[[noreturn]] void invalidLink() { throw HostEnrollmentError(HostEnrollmentError::Case::invalidLink); }

bool isBase64URLCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Exactly `length` characters of A-Z, a-z, 0-9, "_" and "-".
bool isToken(std::string_view text, size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), isBase64URLCharacter);
}

const std::string& stringField(const ordered_json& payload, const char* key) {
    const ordered_json& value = payload.at(key);
    if (!value.is_string()) invalidLink();
    return value.get_ref<const std::string&>();
}

std::span<const uint8_t> textBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The link's https origin from its parts, or invalidLink when the URL breaks
// any rule of a setup link. Rules on the written text come first: parsers
// lower-case the scheme and decode percent escapes.
std::string linkOrigin(const std::string& text, std::string& payloadText) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || text.rfind("https:", 0) != 0) invalidLink();
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery()) invalidLink();
    if (!url.path().isEmpty() && url.path() != u"/") invalidLink();
    if (url.host().isEmpty() || !url.hasFragment()) invalidLink();
    const std::string fragment = text.substr(text.find('#') + 1);
    if (fragment.find('%') != std::string::npos || fragment.rfind(kFragmentPrefix, 0) != 0) invalidLink();
    const int port = url.port();
    if (port == 0) invalidLink();  // above 65535 the URL is not valid at all
    payloadText = fragment.substr(kFragmentPrefix.size());

    QUrl origin;
    origin.setScheme(QStringLiteral("https"));
    origin.setHost(url.host());
    if (port != -1 && port != 443) origin.setPort(port);
    return origin.toString(QUrl::FullyEncoded).toStdString();
}

// JSON with sorted keys and "/" left unescaped, so the payload's bytes follow
// from its values alone. The shared writer escapes every "/" as "\/" (and
// only there puts a backslash before a "/"), so removing those backslashes
// undoes exactly that escape.
std::string sortedJSONWithPlainSlashes(const ordered_json& value) {
    std::string text = platform::JsonWriter::canonical(value);
    std::string out;
    out.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\\' && index + 1 < text.size() && text[index + 1] == '/') continue;
        out.push_back(text[index]);
        if (text[index] == '\\' && index + 1 < text.size()) out.push_back(text[++index]);
    }
    return out;
}

}  // namespace

std::vector<uint8_t> HostEnrollmentContext::decode(std::string_view text, size_t maximum) {
    if (text.empty() || text.size() > maximum) invalidLink();
    if (!std::all_of(text.begin(), text.end(), isBase64URLCharacter)) invalidLink();
    std::optional<std::vector<uint8_t>> bytes = platform::Base64::decodeURL(text);
    if (!bytes || platform::Base64::encodeURL(*bytes) != text) invalidLink();
    return std::move(*bytes);
}

int64_t HostEnrollmentContext::integer(const ordered_json* value) {
    if (!value || !value->is_number()) invalidLink();
    const double number = value->get<double>();
    if (value->is_number_unsigned()) {
        if (value->get<uint64_t>() > static_cast<uint64_t>(kLargestExactInteger)) invalidLink();
        return static_cast<int64_t>(value->get<uint64_t>());
    }
    if (value->is_number_integer()) {
        const int64_t integer = value->get<int64_t>();
        if (integer > static_cast<int64_t>(kLargestExactInteger) || integer < -static_cast<int64_t>(kLargestExactInteger)) {
            invalidLink();
        }
        return integer;
    }
    if (!std::isfinite(number) || std::fabs(number) > kLargestExactInteger || std::trunc(number) != number) invalidLink();
    return static_cast<int64_t>(number);
}

HostEnrollmentContext HostEnrollmentContext::parse(const std::string& text, const std::set<std::string>& allowedOrigins,
                                                   int64_t now) {
    std::string payloadText;
    const std::string origin = linkOrigin(text, payloadText);
    if (!allowedOrigins.contains(origin)) invalidLink();

    const std::vector<uint8_t> payloadBytes = decode(payloadText, 4096);
    const ordered_json payload = platform::JsonReader::parseOrdered(
        std::string_view(reinterpret_cast<const char*>(payloadBytes.data()), payloadBytes.size()));
    if (!payload.is_object() || payload.size() != kPayloadKeys.size()) invalidLink();
    for (const auto& [key, value] : payload.items()) {
        if (!kPayloadKeys.contains(key)) invalidLink();
    }

    HostEnrollmentContext context;
    if (integer(&payload.at("version")) != 1) invalidLink();
    context.origin = stringField(payload, "origin");
    if (context.origin != origin) invalidLink();
    context.code = stringField(payload, "code");
    if (!isToken(context.code, 20)) invalidLink();
    context.codeHash = stringField(payload, "codeHash");
    if (context.codeHash != platform::Sha256::hex(context.code)) invalidLink();
    context.nonce = stringField(payload, "nonce");
    if (decode(context.nonce, 24).size() != 16) invalidLink();
    context.browserKey = stringField(payload, "browserKey");
    context.requestId = stringField(payload, "requestId");
    if (!isToken(context.requestId, 32)) invalidLink();
    const std::string& secretText = stringField(payload, "secret");
    const std::vector<uint8_t> browserKey = decode(context.browserKey, 100);
    std::vector<uint8_t> secret = decode(secretText, 44);
    if (browserKey.size() != 65 || browserKey[0] != 0x04 || secret.size() != context.secret.size()) invalidLink();
    std::copy(secret.begin(), secret.end(), context.secret.begin());
    platform::P256PublicKey::fromX963(browserKey);
    context.createdAt = integer(&payload.at("createdAt"));
    context.expires = integer(&payload.at("expires"));
    context.checkWindow(now);
    return context;
}

void HostEnrollmentContext::checkWindow(int64_t now) const {
    if (createdAt < 0 || expires - createdAt != kWindowMilliseconds || createdAt - kClockSkewMilliseconds > now ||
        now >= expires) {
        throw HostEnrollmentError(HostEnrollmentError::Case::expired);
    }
}

void HostEnrollmentContext::verifyBrowser(const std::string& reportedBrowserKey, const std::string& reportedRequestId,
                                          int64_t now) const {
    checkWindow(now);
    if (reportedBrowserKey != browserKey || reportedRequestId != requestId) {
        throw HostEnrollmentError(HostEnrollmentError::Case::browserMismatch);
    }
}

HostEnrollmentApproval HostEnrollmentContext::approve(const platform::P256SigningKey& host, const std::string& deviceID,
                                                      const std::string& serverBrowserKey, int64_t now) const {
    verifyBrowser(serverBrowserKey, requestId, now);
    if (deviceID.rfind("mac_", 0) != 0 || !isToken(std::string_view(deviceID).substr(4), 22)) invalidLink();

    const ordered_json payload{
        {"approvedAt", now},
        {"browserKey", browserKey},
        {"codeHash", codeHash},
        {"createdAt", createdAt},
        {"deviceId", deviceID},
        {"expires", expires},
        {"hostKey", platform::Base64::encodeURL(host.publicKey().x963Representation())},
        {"kind", "host-enrollment-approved"},
        {"nonce", nonce},
        {"origin", origin},
        {"realm", "vantoro-mac-v1"},
        {"requestId", requestId},
        {"version", 1},
    };
    const std::string payloadBytes = sortedJSONWithPlainSlashes(payload);
    HostEnrollmentApproval approval;
    approval.version = 1;
    approval.payload = platform::Base64::encodeURL(textBytes(payloadBytes));
    approval.signature = platform::Base64::encodeURL(host.sign(textBytes(payloadBytes)));
    const std::string macInput = "vantoro-mac-first-host-v1\n" + approval.payload + "\n" + approval.signature;
    approval.mac = platform::Base64::encodeURL(platform::Sha256::hmac(secret, textBytes(macInput)));
    return approval;
}

std::string HostEnrollmentContext::description() const { return "Host enrollment context (secret redacted)"; }

std::ostream& operator<<(std::ostream& out, const HostEnrollmentContext& context) { return out << context.description(); }

}  // namespace vantoro
