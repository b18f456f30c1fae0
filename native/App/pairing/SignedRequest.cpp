#include "native/App/pairing/SignedRequest.h"

#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/WebsiteClient.h"

namespace vantoro::SignedRequest {

QCoro::Task<nlohmann::ordered_json> post(HostConfiguration pairing, std::string path, nlohmann::ordered_json body) {
    const QUrl website = endpointURL(pairing.Endpoint);
    const nlohmann::ordered_json envelope = deviceEnvelope(pairing, path, body);
    auto posted = postJSON(website, path, envelope);
    nlohmann::ordered_json reply = co_await posted;
    co_return reply;
}

QCoro::Task<void> notify(HostConfiguration pairing, std::string path) {
    try {
        auto posted = post(std::move(pairing), std::move(path), nlohmann::ordered_json::object());
        co_await posted;
    } catch (const std::exception&) {
    }
}

}  // namespace vantoro::SignedRequest
