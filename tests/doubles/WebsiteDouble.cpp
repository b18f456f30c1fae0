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
#include "platform/encoding/RandomSource.h"
#include "platform/encoding/Sha256.h"
#include "platform/tasks/SystemClock.h"
#include "tests/support/BytesOf.h"

namespace vantoro::testing {
namespace {

using nlohmann::ordered_json;

constexpr int64_t kAllowedClockSkew = 5 * 60 * 1000;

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

// Sends `reply` as its delivery says; a stalled one keeps the connection
// open after its body until the client gives up.
void respond(httplib::Response& response, const WebsiteDouble::Reply& reply) {
    using Delivery = WebsiteDouble::Reply::Delivery;
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.delivery == Delivery::whole) {
        response.set_content(reply.body, "application/json");
        return;
    }
    const auto provide = [body = reply.body](size_t offset, httplib::DataSink& sink) {
        if (offset < body.size()) return sink.write(body.data() + offset, body.size() - offset);
        while (sink.is_writable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
    };
    // A type the server does not compress, so that each piece goes out as it is written.
    if (reply.delivery == Delivery::unlengthedThenStall) {
        response.set_chunked_content_provider("application/octet-stream", provide);
        return;
    }
    response.set_content_provider(reply.announcedLength, "application/octet-stream",
                                  [provide](size_t offset, size_t, httplib::DataSink& sink) { return provide(offset, sink); });
}

}  // namespace

WebsiteDouble::WebsiteDouble() : WebsiteDouble(std::nullopt) {}

WebsiteDouble::WebsiteDouble(int port) : WebsiteDouble(std::optional<int>(port)) {}

WebsiteDouble::WebsiteDouble(std::optional<int> port)
    : server_(std::make_unique<httplib::SSLServer>(authority_.serverCertificate(), authority_.serverKey())),
      clock_([] { return platform::SystemClock::shared().wallMilliseconds(); }) {
    // One request per connection, so stopping never waits for an idle keep-alive.
    server_->set_keep_alive_max_count(1);
    server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/api/device/update-download") {
            serveUpdateArchive(request, response);
            return;
        }
        respond(response, handle({request.path, request.body, request.get_header_value("Cookie"),
                                  request.get_header_value("Authorization"), request.get_header_value("Content-Type")}));
    });
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        respond(response, handle({request.path, "", request.get_header_value("Cookie"), request.get_header_value("Authorization"),
                                  "", "GET"}));
    });
    port_ = port ? (server_->bind_to_port("127.0.0.1", *port) ? *port : -1) : server_->bind_to_any_port("127.0.0.1");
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

void WebsiteDouble::whileAnswering(const std::string& path, std::function<void()> action) {
    std::lock_guard guard(lock_);
    whileAnswering_[path] = std::move(action);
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

void WebsiteDouble::approveHostLinks(PhoneOwner owner) {
    std::lock_guard guard(lock_);
    approvingOwner_ = std::move(owner);
}

void WebsiteDouble::approveLatestHostLink(PhoneOwner owner) {
    std::lock_guard guard(lock_);
    const auto latest = hostLinks_.find(latestHostLink_);
    if (latest != hostLinks_.end()) latest->second.approvedBy = std::move(owner);
}

void WebsiteDouble::presentPastedLinksAs(PhoneOwner owner) {
    std::lock_guard guard(lock_);
    pastedLinkOwner_ = std::move(owner);
}

void WebsiteDouble::offerAddBrowser(bool offer) {
    std::lock_guard guard(lock_);
    offerAddBrowser_ = offer;
}

size_t WebsiteDouble::deviceCount() const {
    std::lock_guard guard(lock_);
    return devices_.size();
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

void WebsiteDouble::offerUpdateArchive(UpdateArchive archive) {
    std::lock_guard guard(lock_);
    updateArchive_ = std::move(archive);
}

int WebsiteDouble::updateDownloadsCompleted() const {
    std::lock_guard guard(lock_);
    return updateDownloadsCompleted_;
}

int WebsiteDouble::updateDownloadsBegun() const {
    std::lock_guard guard(lock_);
    return updateDownloadsBegun_;
}

// A scripted reply, a refused envelope or no offer answers as any request
// does; otherwise the archive streams in pieces of 4 KiB.
void WebsiteDouble::serveUpdateArchive(const httplib::Request& request, httplib::Response& response) {
    const Request recorded{request.path, request.body, request.get_header_value("Cookie"),
                           request.get_header_value("Authorization"), request.get_header_value("Content-Type")};
    std::optional<UpdateArchive> archive;
    Reply reply;
    bool scripted = false;
    {
        std::unique_lock guard(lock_);
        scripted = scripts_.count(request.path) > 0;
        if (!scripted) {
            requests_.push_back(recorded);
            const ordered_json body = ordered_json::parse(request.body, nullptr, false);
            const Answer answer = body.is_object() ? signedRequest(request.path, body)
                                                   : Answer{400, {{"error", "The body is not a JSON object."}}};
            if (answer.status == 200 && updateArchive_) {
                archive = updateArchive_;
                ++updateDownloadsBegun_;
            } else {
                reply = answer.status == 200 ? Reply{404, R"({"error":"No update is offered."})", {}, false}
                                             : Reply{answer.status, answer.body.dump(), {}, false};
            }
        }
    }
    if (!archive) {
        if (scripted) reply = handle(recorded);
        respond(response, reply);
        return;
    }
    auto shared = std::make_shared<UpdateArchive>(std::move(*archive));
    // One piece per call; the call that sends the last byte counts the download as completed.
    const auto provide = [this, shared](size_t offset, httplib::DataSink& sink) {
        const std::string& bytes = shared->bytes;
        if (offset < bytes.size()) {
            const size_t piece = std::min<size_t>(4096, bytes.size() - offset);
            if (!sink.write(bytes.data() + offset, piece)) return false;
            if (offset + piece == bytes.size() && shared->length != UpdateArchive::Length::announced) {
                std::lock_guard guard(lock_);
                ++updateDownloadsCompleted_;
            }
            return true;
        }
        if (shared->length == UpdateArchive::Length::announced) {
            // The promised rest never comes: the client has to give up by itself.
            while (sink.is_writable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
        }
        sink.done();
        return true;
    };
    response.status = 200;
    if (shared->length == UpdateArchive::Length::none) {
        response.set_chunked_content_provider("application/zip", provide);
        return;
    }
    const size_t length = shared->length == UpdateArchive::Length::exact ? shared->bytes.size()
                                                                         : static_cast<size_t>(shared->announcedLength);
    response.set_content_provider(length, "application/zip",
                                  [provide](size_t offset, size_t, httplib::DataSink& sink) { return provide(offset, sink); });
}

WebsiteDouble::Reply WebsiteDouble::handle(const Request& request) {
    std::unique_lock guard(lock_);
    requests_.push_back(request);
    if (const auto found = whileAnswering_.find(request.path); found != whileAnswering_.end() && found->second) {
        const std::function<void()> action = found->second;
        // Unlocked, so that the action may ask the double what it holds.
        guard.unlock();
        action();
        guard.lock();
    }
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
    } else if (request.path == "/api/device/pair-cancel") {
        answer = {200, ordered_json::object()};
    } else if (request.path == "/api/device/host-link-start") {
        answer = hostLinkStart(body);
    } else if (request.path == "/api/device/host-link-poll") {
        answer = hostLinkPoll(body);
    } else if (request.path.rfind("/api/device/", 0) == 0) {
        answer = signedRequest(request.path, body);
    }
    return {answer.status, answer.body.dump(), {}, false};
}

WebsiteDouble::Answer WebsiteDouble::pairInfo(const ordered_json& body) {
    const auto link = links_.find(stringOr(body, "code"));
    if (link == links_.end()) return {404, {{"error", "Pairing code expired."}}};
    const auto approved = owners_.find(link->first);
    const PhoneOwner& owner = approved == owners_.end() ? pastedLinkOwner_ : approved->second;
    return {200,
            {{"browserKey", link->second.field("browserKey")},
             {"requestId", link->second.field("requestId")},
             {"browserName", owner.browserName},
             {"email", owner.email},
             {"account", owner.account},
             {"addBrowser", offerAddBrowser_}}};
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
    // A setup link a phone approved registers only with its host link's
    // signed packet, naming this code and this device key.
    if (owners_.contains(link->first) || body.contains("link")) {
        ordered_json payload;
        const std::string failure = verifyLinkPacket(body.value("link", ordered_json()), "host-link-register", payload);
        if (!failure.empty()) return {403, {{"error", failure}}};
        if (payload.value("codeHash", "") != platform::Sha256::hex(link->first) ||
            payload.value("publicKey", "") != body.at("publicKey")) {
            return {403, {{"error", "The link packet names another code or key."}}};
        }
    }
    const std::string deviceId = "mac_" + SetupLinkFactory::randomToken(22);
    devices_[deviceId] = {body.at("publicKey").get<std::string>(), link->first};
    return {200, {{"id", deviceId}, {"browserKey", link->second.field("browserKey")}, {"pairedAt", clock_()}}};
}

WebsiteDouble::Answer WebsiteDouble::diagnostic(const ordered_json& body) {
    diagnosticPosts_.push_back(body);
    if (diagnosticReply_ == DiagnosticReply::fail) return {500, {{"error", "The diagnostic service is unavailable."}}};
    if (diagnosticReply_ == DiagnosticReply::decline) return {200, {{"accepted", false}}};
    const std::string reportId = stringOr(body, "reportId");
    const bool duplicate = std::find(acceptedReports_.begin(), acceptedReports_.end(), reportId) != acceptedReports_.end();
    if (!duplicate) acceptedReports_.push_back(reportId);
    return {200, {{"accepted", true}, {"duplicate", duplicate}}};
}

void WebsiteDouble::setDiagnosticReply(DiagnosticReply reply) {
    std::lock_guard guard(lock_);
    diagnosticReply_ = reply;
}

std::vector<ordered_json> WebsiteDouble::diagnosticPosts() const {
    std::lock_guard guard(lock_);
    return diagnosticPosts_;
}

std::vector<std::string> WebsiteDouble::acceptedReports() const {
    std::lock_guard guard(lock_);
    return acceptedReports_;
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
    if (path == "/api/device/add-browser") return addBrowser(verdict.deviceId, verdict.body);
    if (path == "/api/device/diagnostics") return diagnostic(verdict.body);
    if (path == "/api/device/forget") devices_.erase(verdict.deviceId);
    return {200, ordered_json::object()};
}

WebsiteDouble::Answer WebsiteDouble::addBrowser(const std::string& deviceId, const ordered_json& body) {
    const auto link = links_.find(stringOr(body, "code"));
    if (link == links_.end()) return {404, {{"error", "Pairing code expired."}}};
    // The browser's approval is checked against the link that added it.
    devices_.at(deviceId).code = link->first;
    return {200, {{"id", deviceId}, {"browserKey", link->second.field("browserKey")}, {"pairedAt", clock_()}}};
}

WebsiteDouble::Answer WebsiteDouble::hostLinkStart(const ordered_json& body) {
    const std::optional<std::vector<uint8_t>> linkKey = decodeExact(body.value("linkKey", ordered_json()));
    try {
        if (!linkKey || body.size() != 1) throw platform::CryptoError("no key");
        platform::P256PublicKey::fromX963(*linkKey);
    } catch (const platform::CryptoError&) {
        return {400, {{"error", "The link key is not a P-256 key."}}};
    }
    static const std::string alphabet = "abcdefghijkmnpqrstuvwxyz23456789";
    std::string linkId;
    for (uint8_t byte : platform::SecureRandom::shared().bytes(12)) linkId += alphabet[byte % alphabet.size()];
    std::string code;
    for (uint8_t byte : platform::SecureRandom::shared().bytes(6)) code += static_cast<char>('0' + byte % 10);
    hostLinks_[linkId] = {body.at("linkKey").get<std::string>(), std::nullopt, std::nullopt};
    latestHostLink_ = linkId;
    return {200, {{"linkId", linkId}, {"code", code}, {"remainingMs", 300'000}}};
}

WebsiteDouble::Answer WebsiteDouble::hostLinkPoll(const ordered_json& packet) {
    ordered_json payload;
    const std::string failure = verifyLinkPacket(packet, "host-link-poll", payload);
    if (!failure.empty()) return {403, {{"error", failure}}};
    HostLink& hostLink = hostLinks_.at(payload.at("linkId").get<std::string>());
    const std::optional<PhoneOwner>& owner = hostLink.approvedBy ? hostLink.approvedBy : approvingOwner_;
    if (!owner) return {200, {{"status", "waiting"}}};
    if (!hostLink.setupCode) {
        const SetupLinkFactory::Link link = SetupLinkFactory::issue(origin(), clock_());
        links_[link.field("code")] = link;
        owners_[link.field("code")] = *owner;
        hostLink.setupCode = link.field("code");
    }
    const SetupLinkFactory::Link& link = links_.at(*hostLink.setupCode);
    return {200, {{"status", "approved"}, {"email", owner->email}, {"account", owner->account}, {"setupLink", link.text}}};
}

std::string WebsiteDouble::verifyLinkPacket(const ordered_json& packet, const std::string& kind, ordered_json& payload) {
    if (!hasExactly(packet, {"linkId", "payload", "signature"})) return "The link packet's keys are wrong.";
    const auto hostLink = hostLinks_.find(stringOr(packet, "linkId"));
    if (hostLink == hostLinks_.end()) return "Unknown link.";
    const auto payloadBytes = decodeExact(packet.at("payload"));
    const auto signature = decodeExact(packet.at("signature"));
    if (!payloadBytes || !signature || signature->size() != 64) return "The link packet is not base64url.";
    const auto key = platform::P256PublicKey::fromX963(*platform::Base64::decodeURL(hostLink->second.linkKey));
    if (!key.isValidSignature(*signature, *payloadBytes)) return "The link packet's signature does not verify.";
    payload = ordered_json::parse(payloadBytes->begin(), payloadBytes->end(), nullptr, false);
    if (!payload.is_object() || payload.value("realm", "") != "vantoro-mac-v1" || payload.value("kind", "") != kind ||
        payload.value("linkId", "") != hostLink->first) {
        return "The link packet's realm, kind or link is wrong.";
    }
    if (!payload.contains("time") || !payload.at("time").is_number_integer() ||
        std::llabs(payload.at("time").get<int64_t>() - clock_()) > kAllowedClockSkew) {
        return "The link packet's time is off.";
    }
    if (!checkFreshNonce(payload.value("nonce", ordered_json()))) return "The link packet's nonce is malformed or used.";
    return {};
}

bool WebsiteDouble::checkFreshNonce(const ordered_json& nonce) {
    if (!nonce.is_string() || !std::regex_match(nonce.get<std::string>(), std::regex("[0-9A-F]{32}"))) return false;
    return nonces_.insert(nonce.get<std::string>()).second;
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
    if (!checkFreshNonce(payload.at("nonce"))) return "The nonce was used before.";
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
