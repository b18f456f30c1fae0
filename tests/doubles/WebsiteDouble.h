#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QList>
#include <QSslCertificate>
#include <nlohmann/json.hpp>

#include "tests/doubles/SetupLinkFactory.h"
#include "tests/doubles/TestCertificateAuthority.h"

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}

namespace vantoro::testing {

// The service's website on 127.0.0.1 over HTTPS, in this process on its own
// threads, with a certificate authority made for it that only the test's
// client trusts. It issues setup links and answers the pairing requests, and
// it checks what a real website must: the device envelope's signature over
// the exact payload bytes, its path, time and fresh nonce, and the enrollment
// approval's signature and MAC against the link it issued. It runs the phone
// link too: "host-link-start" takes the Mac's link key, "host-link-poll"
// accepts only packets that key signed, and once a phone owner approves the
// link the poll hands out a setup link of that owner's account, whose
// registration must carry the link's signed "host-link-register" packet. A
// forgotten device can sign nothing more. "/api/device/diagnostics" records
// every signed report posted and answers as told: accepted (with
// "duplicate" true for a report accepted before), declined, or status 500. A GET of
// "/api/update-policy" answers a policy for its own origin that requires no
// update (scripts give the others). "/api/device/update-download" answers a
// signed request with the archive offered, streamed with the length it is
// told to announce; unsigned or before an offer it refuses. Any path can be
// given a scripted reply instead (any status, body, header, or a reply held
// back until released), and every request is recorded.
class WebsiteDouble {
public:
    struct Reply {
        // whole: the body with its length; announcedThenStall: the body under a
        // Content-Length of `announcedLength`, then nothing until the client
        // goes; unlengthedThenStall: the body in chunks without a length, then
        // the same wait.
        enum class Delivery { whole, announcedThenStall, unlengthedThenStall };
        int status = 200;
        std::string body = "{}";
        std::vector<std::pair<std::string, std::string>> headers;
        bool hold = false;  // answer only once releaseHeldReplies() is called
        Delivery delivery = Delivery::whole;
        size_t announcedLength = 0;
    };

    struct Request {
        std::string path;
        std::string body;
        std::string cookie;         // the Cookie header, if any
        std::string authorization;  // the Authorization header, if any
        std::string contentType;
        std::string method = "POST";
    };

    // The verdict on one request that had to be signed by a device.
    struct SignedRequest {
        std::string path;
        std::string deviceId;
        bool envelopeVerified = false;
        std::string failure;  // why it was refused, when it was
        nlohmann::ordered_json body;
        std::optional<bool> approvalVerified;  // when it carried an enrollment approval
    };

    // The owner a phone signs in as when it completes a host link.
    struct PhoneOwner {
        std::string email = "owner@example.com";
        std::string account = std::string(64, 'a');
        std::string browserName = "Owner's phone";  // the browser pair-info names
    };

    enum class DiagnosticReply { accept, decline, fail };

    // The update archive "/api/device/update-download" streams.
    struct UpdateArchive {
        enum class Length { exact, announced, none };
        std::string bytes;
        // exact: Content-Length is the archive's size; announced: it is
        // `announcedLength`, and after the bytes the reply waits for the
        // client to go; none: sent in chunks without a length.
        Length length = Length::exact;
        int64_t announcedLength = 0;
    };

    // Listens on a free port of 127.0.0.1.
    WebsiteDouble();
    // Listens on exactly `port`, as a site started where an earlier one was.
    explicit WebsiteDouble(int port);
    ~WebsiteDouble();
    WebsiteDouble(const WebsiteDouble&) = delete;
    WebsiteDouble& operator=(const WebsiteDouble&) = delete;

    // "https://127.0.0.1:<port>"
    std::string origin() const;
    int port() const { return port_; }
    QList<QSslCertificate> trustAnchors() const;
    std::string authorityPEM() const { return authority_.certificatePEM(); }

    // A setup link of this website; its code is known to pair-info and register.
    SetupLinkFactory::Link issueSetupLink(int64_t createdAt);
    // Every link started so far and every later one is approved by `owner`.
    void approveHostLinks(PhoneOwner owner);
    // The link started last, and no later one, is approved by `owner`, as a
    // phone that scanned one code.
    void approveLatestHostLink(PhoneOwner owner);
    // The owner pair-info reports for setup links no approved host link made.
    void presentPastedLinksAs(PhoneOwner owner);
    // Whether pair-info offers to add the browser to the existing device.
    void offerAddBrowser(bool offer);
    // The devices registered and not forgotten.
    size_t deviceCount() const;
    // Answers every later request to `path` with `reply`.
    void script(const std::string& path, Reply reply);
    void releaseHeldReplies();
    // Runs `action` on the double's own thread whenever a request to `path`
    // has arrived, before it is answered: what happens while it is out. An
    // empty action ends that.
    void whileAnswering(const std::string& path, std::function<void()> action);
    // Milliseconds since 1970 for the envelope's time check (the system clock by default).
    void setClock(std::function<int64_t()> clock);

    std::vector<Request> requests() const;
    size_t requestCount(const std::string& path) const;
    std::vector<SignedRequest> signedRequests() const;
    void setDiagnosticReply(DiagnosticReply reply);
    // Every later download of the update gets `archive`.
    void offerUpdateArchive(UpdateArchive archive);
    // Downloads whose body was sent to its end, and those begun.
    int updateDownloadsCompleted() const;
    int updateDownloadsBegun() const;
    // The body of every verified diagnostics post, in arrival order (each attempt).
    std::vector<nlohmann::ordered_json> diagnosticPosts() const;
    // The report ids accepted, each once, in the order first accepted.
    std::vector<std::string> acceptedReports() const;

private:
    // Binds `port`, or any free port when none is given.
    explicit WebsiteDouble(std::optional<int> port);

    struct Device {
        std::string publicKey;
        std::string code;
    };
    struct HostLink {
        std::string linkKey;
        std::optional<std::string> setupCode;  // once approved
        std::optional<PhoneOwner> approvedBy;  // when approved on its own
    };
    struct Answer {
        int status;
        nlohmann::ordered_json body;
    };

    Reply handle(const Request& request);
    Answer pairInfo(const nlohmann::ordered_json& body);
    Answer registerDevice(const nlohmann::ordered_json& body);
    Answer signedRequest(const std::string& path, const nlohmann::ordered_json& envelope);
    Answer addBrowser(const std::string& deviceId, const nlohmann::ordered_json& body);
    Answer diagnostic(const nlohmann::ordered_json& body);
    Answer hostLinkStart(const nlohmann::ordered_json& body);
    Answer hostLinkPoll(const nlohmann::ordered_json& packet);
    // Why the link packet is refused, or nothing; `payload` receives its members.
    std::string verifyLinkPacket(const nlohmann::ordered_json& packet, const std::string& kind, nlohmann::ordered_json& payload);
    bool checkFreshNonce(const nlohmann::ordered_json& nonce);
    std::string verifyEnvelope(const std::string& path, const nlohmann::ordered_json& envelope, SignedRequest& verdict,
                               nlohmann::ordered_json& payload);
    std::string verifyApproval(const Device& device, const std::string& deviceId, const nlohmann::ordered_json& approval);

    TestCertificateAuthority authority_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex lock_;
    std::condition_variable released_;
    bool releaseHeld_ = false;
    std::function<int64_t()> clock_;
    std::map<std::string, Reply> scripts_;
    std::map<std::string, std::function<void()>> whileAnswering_;
    std::map<std::string, SetupLinkFactory::Link> links_;  // by code
    std::map<std::string, Device> devices_;                // by device id
    std::map<std::string, HostLink> hostLinks_;            // by link id
    std::string latestHostLink_;                           // the link started last
    std::map<std::string, PhoneOwner> owners_;             // by setup code, for links a phone approved
    std::optional<PhoneOwner> approvingOwner_;
    PhoneOwner pastedLinkOwner_{"owner@example.com", "account-1"};
    bool offerAddBrowser_ = false;
    std::set<std::string> nonces_;
    std::vector<Request> requests_;
    std::vector<SignedRequest> signedRequests_;
    DiagnosticReply diagnosticReply_ = DiagnosticReply::accept;
    std::vector<nlohmann::ordered_json> diagnosticPosts_;
    std::vector<std::string> acceptedReports_;
    std::optional<UpdateArchive> updateArchive_;
    int updateDownloadsBegun_ = 0;
    int updateDownloadsCompleted_ = 0;

    void serveUpdateArchive(const httplib::Request& request, httplib::Response& response);
};

}  // namespace vantoro::testing
