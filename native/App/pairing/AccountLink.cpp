#include "native/App/pairing/AccountLink.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>

#include <qrencode.h>

#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/WebsiteClient.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/P256SigningKey.h"
#include "platform/encoding/Sha256.h"
#include "platform/tasks/Clock.h"

namespace vantoro::AccountLink {
namespace {

constexpr int kQuietZone = 4;

bool matches(const std::string& text, const char* pattern) { return std::regex_match(text, std::regex(pattern)); }

std::string withoutOuterSlashes(std::string text) {
    const auto first = text.find_first_not_of('/');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of('/') - first + 1);
}

std::span<const uint8_t> bytesOf(const std::string& text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

platform::P256SigningKey linkSigningKey(const std::string& linkKey) {
    auto key = platform::P256SigningKey::fromBase64Raw(linkKey);
    if (!key) throw MacError::message("Saved Mac sign-in is invalid. Sign in again.");
    return *key;
}

}  // namespace

std::optional<QUrl> connectURL(const QUrl& website, const std::string& linkID) {
    const std::string base = withoutOuterSlashes(website.toString(QUrl::FullyEncoded).toStdString());
    std::string joined;
    if (matches(linkID, "^[0-9]{9}$")) {
        joined = base + "/" + linkID;
    } else if (matches(linkID, "^[a-km-np-z2-9]{12}$")) {
        joined = base + "/#m=" + linkID;
    } else if (matches(linkID, "^[A-Za-z0-9_-]{32}$")) {
        joined = base + "/#link-mac=" + linkID;
    } else {
        return std::nullopt;
    }
    const QUrl url(QString::fromStdString(joined), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    return url;
}

std::string displayCode(const std::string& linkID) {
    if (matches(linkID, "^[0-9]{6}([0-9]{3})?$")) return linkID;
    std::string shown;
    for (size_t start = 0; start < linkID.size(); start += 3) {
        if (!shown.empty()) shown += ' ';
        shown += linkID.substr(start, 3);
    }
    return shown;
}

std::optional<QImage> qrImage(const std::string& text, double size) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                               &QRcode_free);
    if (!code) return std::nullopt;
    const int modules = code->width;
    const int width = modules + 2 * kQuietZone;
    const int scale = std::max(1, static_cast<int>(std::floor(size / width)));
    QImage image(width * scale, width * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The low bit of each byte is the module's colour; whole modules keep hard edges.
            if (code->data[y * modules + x] & 1) {
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        image.setPixel((x + kQuietZone) * scale + dx, (y + kQuietZone) * scale + dy, qRgb(0, 0, 0));
                    }
                }
            }
        }
    }
    return image;
}

std::string codeHash(const std::string& code) { return platform::Sha256::toHex(platform::Sha256::digest(code)); }

nlohmann::ordered_json packet(const std::string& linkID, const std::string& linkKey, const std::string& kind,
                              const nlohmann::ordered_json& extra, int64_t nowMilliseconds) {
    const platform::P256SigningKey key = linkSigningKey(linkKey);
    nlohmann::ordered_json payload{
        {"realm", "vantoro-mac-v1"}, {"kind", kind}, {"linkId", linkID}, {"time", nowMilliseconds}, {"nonce", requestNonce()},
    };
    if (extra.is_object()) {
        for (const auto& [name, value] : extra.items()) payload[name] = value;
    }
    const std::string bytes = platform::JsonWriter::write(payload);
    return {
        {"linkId", linkID},
        {"payload", platform::Base64::encodeURL(bytesOf(bytes))},
        {"signature", platform::Base64::encodeURL(key.sign(bytesOf(bytes)))},
    };
}

nlohmann::ordered_json registration(const AccountBinding& binding, const std::string& code, const std::string& hostKey) {
    return packet(binding.LinkID, binding.LinkKey, "host-link-register", {{"codeHash", codeHash(code)}, {"publicKey", hostKey}},
                  platform::Clock::current().wallMilliseconds());
}

void check(const std::optional<AccountBinding>& binding, const nlohmann::ordered_json* setupAccount, const QUrl& website) {
    if (!binding) throw MacError::message("Sign in with Google on this Mac first.");
    if (!setupAccount || !setupAccount->is_string() || setupAccount->get<std::string>() != binding->Account) {
        throw MacError::message(
            "This setup link belongs to a different Google account. Sign in to Brasko with the account linked on this Mac.");
    }
    std::optional<QString> boundHost;
    try {
        boundHost = endpointURL(binding->Endpoint).host().toLower();
    } catch (const MacError&) {
    }
    const std::optional<QString> linkHost =
        website.host().isEmpty() ? std::nullopt : std::optional<QString>(website.host().toLower());
    if (boundHost != linkHost) {
        throw MacError::message("This setup link is for another website. Use the Brasko website this Mac signed in with.");
    }
}

}  // namespace vantoro::AccountLink
