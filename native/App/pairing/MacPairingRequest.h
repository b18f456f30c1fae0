#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QUrl>

#include "native/App/pairing/HostEnrollmentContext.h"

namespace vantoro {

// A parsed setup link: the website it came from, its connection code and
// the enrollment context of the browser it names.
struct MacPairingRequest {
    // The service's own website, always allowed as a link's origin.
    static constexpr const char* defaultWebsite = "https://brasko.vantoro.com";

    QUrl endpoint;  // the link's normalised origin
    std::string code;
    std::optional<HostEnrollmentContext> enrollment;

    // Parses pasted text (trimmed first) as a setup link from the default
    // website, the entered `website` or one of `knownWebsites`, at the
    // current time. Throws MacError::message("Paste the complete setup link
    // copied from Brasko.") when the text holds no setup-link fragment, and
    // passes on HostEnrollmentContext::parse's errors.
    static MacPairingRequest parse(const std::string& pasted, const std::string& website,
                                   const std::vector<std::string>& knownWebsites);
    // The normalised origin of a website address (trimmed first): lower-case
    // scheme and host, no path, no default https port. Throws endpointURL's
    // MacError, or MacError::message("Enter the Brasko website address.")
    // when it has no host.
    static QUrl origin(const std::string& text);
};

}  // namespace vantoro
