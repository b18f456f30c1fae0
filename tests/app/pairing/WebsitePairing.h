#pragma once

#include "native/App/pairing/HostConfiguration.h"
#include "native/App/pairing/MacPairingRequest.h"
#include "native/App/pairing/WebsiteClient.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/P256SigningKey.h"
#include "platform/tasks/Clock.h"
#include "tests/doubles/WebsiteDouble.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {

// Pairs a fresh device with the website double as the pairing flow does (a
// setup link, the browser's details, registration, a signed approval) and
// returns the pairing the Mac would save.
inline HostConfiguration pairWithWebsite(WebsiteDouble& site) {
    const auto key = platform::P256SigningKey::generate();
    const auto now = platform::Clock::current().wallMilliseconds();
    const MacPairingRequest request = MacPairingRequest::parse(site.issueSetupLink(now).text, site.origin(), {});
    const HostEnrollmentContext& context = request.enrollment.value();
    const auto info = runTask(postJSON(request.endpoint, "api/device/pair-info", {{"code", request.code}}));
    context.verifyBrowser(info.at("browserKey"), info.at("requestId"), now);
    const auto registered = runTask(postJSON(request.endpoint, "api/device/register",
                                             {{"code", request.code},
                                              {"publicKey", platform::Base64::encodeURL(key.publicKey().x963Representation())},
                                              {"name", "My Mac"}}));
    HostConfiguration configuration;
    configuration.DeviceID = registered.at("id");
    configuration.EnrollmentApproval = context.approve(key, configuration.DeviceID, info.at("browserKey"), now);
    configuration.Endpoint = request.endpoint.toString(QUrl::FullyEncoded).toStdString();
    configuration.PrivateKey = platform::Base64::encodeURL(key.rawRepresentation());
    configuration.BrowserKey = info.at("browserKey");
    configuration.BrowserName = info.at("browserName");
    return configuration;
}

}  // namespace vantoro::testing
