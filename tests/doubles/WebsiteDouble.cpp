#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include "tests/doubles/WebsiteDouble.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <regex>

#include "platform/encoding/Base64.h"
#include "platform/encoding/CryptoError.h"
#include "platform/encoding/P256PublicKey.h"
#include "platform/encoding/Sha256.h"
#include "platform/tasks/SystemClock.h"

namespace vantoro::testing {
namespace {

using nlohmann::ordered_json;

constexpr int64_t kAllowedClockSkew = 5 * 60 * 1000;

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Strict base64url as the Mac writes it: no padding, one encoding per value.
std::optional<std::vector<uint8_t>> decodeExact(const ordered_json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    auto bytes = platform::Base64::decodeURL(text);
    if (!bytes || platform::Base64::encodeURL(*bytes) != text) return std::nullopt;
    return bytes;
}

bool hasExactly(const ordered_json& object, std::set<std::string> keys) {
    if (!object.is_object() || object.size() != keys.size()) return false;
    return std::all_of(object.items().begin(), object.items().end(),
                       [&](const auto& item) { return keys.contains(item.key()); });
}

std::string stringOr(const ordered_json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

WebsiteDouble::WebsiteDouble()
    : server_(std::make_unique<httplib::SSLServer>(authority_.serverCertificate(), authority_.serverKey())),
      clock_([] { return platform::SystemClock::shared().wallMilliseconds(); }) {
    // One request per connection, so stopping never waits for an idle keep-alive.
    server_->set_keep_alive_max_count(1);
    server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const Reply reply = handle({request.path, request.body, request.get_header_value("Cookie"),
                                    request.get_header_value("Authorization"), request.get_header_value("Content-Type")});
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        response.set_content(reply.body, "application/json");
    });
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const Reply reply =
            handle({request.path, "", request.get_header_value("Cookie"), request.get_header_value("Authorization"), "", "GET"});
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        response.set_content(reply.body, "application/json");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the website double cannot listen");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing to a server that has not begun to listen, so the
    // double is ready only once it listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_->is_running()) throw std::runtime_error("the website double did not start listening");
}

WebsiteDouble::~WebsiteDouble() {
    releaseHeldReplies();
    server_->stop();
    thread_.join();
}

std::string WebsiteDouble::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

QList<QSslCertificate> WebsiteDouble::trustAnchors() const {
    return QSslCertificate::fromData(QByteArray::fromStdString(authority_.certificatePEM()), QSsl::Pem);
}

SetupLinkFactory::Link WebsiteDouble::issueSetupLink(int64_t createdAt) {
    SetupLinkFactory::Link link = SetupLinkFactory::issue(origin(), createdAt);
    std::lock_guard guard(lock_);
    links_[link.field("code")] = link;
    return link;
}

void WebsiteDouble::script(const std::string& path, Reply reply) {
    std::lock_guard guard(lock_);
    scripts_[path] = std::move(reply);
}

void WebsiteDouble::releaseHeldReplies() {
    std::lock_guard guard(lock_);
    releaseHeld_ = true;
    released_.notify_all();
}

void WebsiteDouble::setClock(std::function<int64_t()> clock) {
    std::lock_guard guard(lock_);
    clock_ = std::move(clock);
}

std::vector<WebsiteDouble::Request> WebsiteDouble::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

size_t WebsiteDouble::requestCount(const std::string& path) const {
    std::lock_guard guard(lock_);
    return std::count_if(requests_.begin(), requests_.end(), [&](const Request& request) { return request.path == path; });
}

std::vector<WebsiteDouble::SignedRequest> WebsiteDouble::signedRequests() const {
    std::lock_guard guard(lock_);
    return signedRequests_;
}

WebsiteDouble::Reply WebsiteDouble::handle(const Request& request) {
    std::unique_lock guard(lock_);
    requests_.push_back(request);
    if (const auto scripted = scripts_.find(request.path); scripted != scripts_.end()) {
        const Reply reply = scripted->second;
        if (reply.hold) released_.wait(guard, [this] { return releaseHeld_; });
        return reply;
    }
    if (request.method == "GET") {
        if (request.path != "/api/update-policy") return {404, R"({"error":"Unknown request."})", {}, false};
        const ordered_json policy{
            {"product", "vantoro-mac"}, {"origin", origin()}, {"minimumVersion", "0.0.0"}, {"available", false}};
        return {200, policy.dump(), {}, false};
    }
    const ordered_json body = ordered_json::parse(request.body, nullptr, false);
    Answer answer{404, {{"error", "Unknown request."}}};
    if (!body.is_object()) {
        answer = {400, {{"error", "The body is not a JSON object."}}};
    } else if (request.path == "/api/device/pair-info") {
        answer = pairInfo(body);
    } else if (request.path == "/api/device/register") {
        answer = registerDevice(body);
    } else if (request.path.rfind("/api/device/", 0) == 0) {
        answer = signedRequest(request.path, body);
    }
    return {answer.status, answer.body.dump(), {}, false};
}

WebsiteDouble::Answer WebsiteDouble::pairInfo(const ordered_json& body) {
    const auto link = links_.find(stringOr(body, "code"));
    if (link == links_.end()) return {404, {{"error", "Pairing code expired."}}};
    return {200,
            {{"browserKey", link->second.field("browserKey")},
             {"requestId", link->second.field("requestId")},
             {"browserName", "Owner's phone"},
             {"email", "owner@example.com"},
             {"account", "account-1"},
             {"addBrowser", false}}};
}

WebsiteDouble::Answer WebsiteDouble::registerDevice(const ordered_json& body) {
    const auto link = links_.find(stringOr(body, "code"));
    if (link == links_.end()) return {404, {{"error", "Pairing code expired."}}};
    const std::optional<std::vector<uint8_t>> publicKey = decodeExact(body.value("publicKey", ordered_json()));
    try {
        if (!publicKey) throw platform::CryptoError("no key");
        platform::P256PublicKey::fromX963(*publicKey);
    } catch (const platform::CryptoError&) {
        return {400, {{"error", "The device key is not a P-256 key."}}};
    }
    const std::string deviceId = "mac_" + SetupLinkFactory::randomToken(22);
    devices_[deviceId] = {body.at("publicKey").get<std::string>(), link->first};
    return {200, {{"id", deviceId}, {"browserKey", link->second.field("browserKey")}, {"pairedAt", clock_()}}};
}

WebsiteDouble::Answer WebsiteDouble::signedRequest(const std::string& path, const ordered_json& envelope) {
    SignedRequest verdict;
    verdict.path = path;
    ordered_json payload;
    verdict.failure = verifyEnvelope(path, envelope, verdict, payload);
    verdict.envelopeVerified = verdict.failure.empty();
    if (verdict.envelopeVerified) {
        verdict.body = payload.at("body");
        if (const auto approval = verdict.body.find("enrollmentApproval"); approval != verdict.body.end()) {
            const std::string failure = verifyApproval(devices_.at(verdict.deviceId), verdict.deviceId, *approval);
            verdict.approvalVerified = failure.empty();
            if (!failure.empty()) verdict.failure = failure;
        }
    }
    signedRequests_.push_back(verdict);
    if (!verdict.failure.empty()) return {403, {{"error", verdict.failure}}};
    if (path == "/api/device/info") {
        return {200, {{"browserName", "Owner's phone"}, {"ownerEmail", "owner@example.com"}, {"pairedAt", 1.5e12}}};
    }
    if (path == "/api/device/disabled" || path == "/api/device/disconnect") return {200, {{"ok", true}}};
    return {200, ordered_json::object()};
}

std::string WebsiteDouble::verifyEnvelope(const std::string& path, const ordered_json& envelope, SignedRequest& verdict,
                                          ordered_json& payload) {
    if (!hasExactly(envelope, {"deviceId", "payload", "signature"})) return "The envelope's keys are wrong.";
    verdict.deviceId = stringOr(envelope, "deviceId");
    const auto device = devices_.find(verdict.deviceId);
    if (device == devices_.end()) return "Unknown device.";
    const auto payloadBytes = decodeExact(envelope.at("payload"));
    const auto signature = decodeExact(envelope.at("signature"));
    if (!payloadBytes || !signature || signature->size() != 64) return "The envelope is not base64url.";
    const auto key = platform::P256PublicKey::fromX963(*platform::Base64::decodeURL(device->second.publicKey));
    if (!key.isValidSignature(*signature, *payloadBytes)) return "The envelope's signature does not verify.";

    payload = ordered_json::parse(payloadBytes->begin(), payloadBytes->end(), nullptr, false);
    if (!hasExactly(payload, {"realm", "kind", "deviceId", "path", "time", "nonce", "body"})) {
        return "The payload's keys are wrong.";
    }
    if (payload.at("realm") != "vantoro-mac-v1" || payload.at("kind") != "device-request") return "Wrong realm or kind.";
    if (payload.at("deviceId") != verdict.deviceId) return "The payload names another device.";
    if (payload.at("path") != path) return "The payload was signed for another path.";
    if (!payload.at("time").is_number_integer() ||
        std::llabs(payload.at("time").get<int64_t>() - clock_()) > kAllowedClockSkew) {
        return "The payload's time is off.";
    }
    const std::string nonce = stringOr(payload, "nonce");
    if (!std::regex_match(nonce, std::regex("[0-9A-F]{32}"))) return "The nonce is malformed.";
    if (!nonces_.insert(nonce).second) return "The nonce was used before.";
    const ordered_json& body = payload.at("body");
    if (!body.is_object() || !body.contains("clientVersion") || !body.at("clientVersion").is_string()) {
        return "The body carries no client version.";
    }
    return {};
}

std::string WebsiteDouble::verifyApproval(const Device& device, const std::string& deviceId, const ordered_json& approval) {
    if (!hasExactly(approval, {"version", "payload", "signature", "mac"}) || approval.at("version") != 1) {
        return "The approval's keys are wrong.";
    }
    const auto payloadBytes = decodeExact(approval.at("payload"));
    const auto signature = decodeExact(approval.at("signature"));
    const auto mac = decodeExact(approval.at("mac"));
    if (!payloadBytes || !signature || !mac || signature->size() != 64 || mac->size() != 32) {
        return "The approval is not base64url.";
    }
    const SetupLinkFactory::Link& link = links_.at(device.code);
    const std::string macInput = "vantoro-mac-first-host-v1\n" + approval.at("payload").get<std::string>() + "\n" +
                                 approval.at("signature").get<std::string>();
    const auto expectedMac = platform::Sha256::hmac(link.secret, bytesOf(macInput));
    if (!std::equal(expectedMac.begin(), expectedMac.end(), mac->begin(), mac->end())) {
        return "The approval's MAC does not verify.";
    }
    const auto hostKey = platform::P256PublicKey::fromX963(*platform::Base64::decodeURL(device.publicKey));
    if (!hostKey.isValidSignature(*signature, *payloadBytes)) return "The approval's signature does not verify.";

    const std::string text(payloadBytes->begin(), payloadBytes->end());
    const ordered_json payload = ordered_json::parse(text, nullptr, false);
    const std::set<std::string> keys{"approvedAt", "browserKey", "codeHash", "createdAt", "deviceId", "expires", "hostKey",
                                     "kind",       "nonce",      "origin",   "realm",     "requestId", "version"};
    if (!hasExactly(payload, keys)) return "The approval payload's keys are wrong.";
    // Sorted keys, compact, slashes as they are: the bytes follow from the values.
    if (text != nlohmann::json::parse(text).dump()) return "The approval payload is not canonical.";
    for (const char* key : {"browserKey", "codeHash", "nonce", "origin", "requestId"}) {
        if (payload.at(key) != link.payload.at(key)) return std::string("The approval's ") + key + " is not the link's.";
    }
    if (payload.at("createdAt") != link.payload.at("createdAt") || payload.at("expires") != link.payload.at("expires")) {
        return "The approval's window is not the link's.";
    }
    if (payload.at("deviceId") != deviceId || payload.at("hostKey") != device.publicKey) {
        return "The approval names another device.";
    }
    if (payload.at("kind") != "host-enrollment-approved" || payload.at("realm") != "vantoro-mac-v1" ||
        payload.at("version") != 1 || !payload.at("approvedAt").is_number_integer()) {
        return "The approval's fixed fields are wrong.";
    }
    return {};
}

}  // namespace vantoro::testing
