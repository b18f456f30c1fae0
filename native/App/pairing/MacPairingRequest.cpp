#include "native/App/pairing/MacPairingRequest.h"

#include <set>

#include "native/App/pairing/MacError.h"
#include "native/App/pairing/WebsiteClient.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

}  // namespace

QUrl MacPairingRequest::origin(const std::string& text) {
    const QUrl url = endpointURL(trimmed(text));
    if (url.host().isEmpty()) throw MacError::message("Enter the Brasko website address.");
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host().toLower());
    if (url.port() != -1 && !(origin.scheme() == u"https" && url.port() == 443)) origin.setPort(url.port());
    if (!origin.isValid()) throw MacError::message("Enter the Brasko website address.");
    return origin;
}

MacPairingRequest MacPairingRequest::parse(const std::string& pasted, const std::string& website,
                                           const std::vector<std::string>& knownWebsites) {
    const std::string text = trimmed(pasted);
    if (text.find("#vantoro-pair-v2=") == std::string::npos) {
        throw MacError::message("Paste the complete setup link copied from Brasko.");
    }
    std::vector<std::string> candidates{defaultWebsite, website};
    candidates.insert(candidates.end(), knownWebsites.begin(), knownWebsites.end());
    std::set<std::string> allowedOrigins;
    for (const std::string& candidate : candidates) {
        try {
            allowedOrigins.insert(origin(candidate).toString(QUrl::FullyEncoded).toStdString());
        } catch (const MacError&) {
            // An unusable candidate allows nothing.
        }
    }
    const int64_t now = platform::Clock::current().wallMilliseconds();
    HostEnrollmentContext context = HostEnrollmentContext::parse(text, allowedOrigins, now);
    return {origin(context.origin), context.code, std::move(context)};
}

}  // namespace vantoro
