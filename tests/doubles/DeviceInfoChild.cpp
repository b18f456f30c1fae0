// A fresh process of the application's side of a pairing: it loads the
// saved pairing and account binding from the keychain and posts a signed
// "/api/device/info" to the saved website. Prints one JSON line with what it
// loaded (public keys only) and the website's reply.
//
// Usage: vantoro-device-info-child <trusted authority PEM file>

#include <iostream>

#include <QCoreApplication>
#include <QSslCertificate>
#include <QCoro/QCoroTask>

#include "native/App/pairing/AccountStore.h"
#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/MacHTTP.h"
#include "native/App/pairing/WebsiteClient.h"
#include "platform/encoding/Base64.h"

using nlohmann::ordered_json;
using namespace vantoro;

namespace {

std::string publicKeyText(const std::string& privateKeyText) {
    HostConfiguration holder;
    holder.PrivateKey = privateKeyText;
    return platform::Base64::encodeURL(holder.signingKey().publicKey().x963Representation());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: vantoro-device-info-child <authority.pem>\n";
        return 2;
    }
    MacHTTP::trustOnlyForTesting(QSslCertificate::fromPath(QString::fromLocal8Bit(argv[1])));
    try {
        const std::optional<HostConfiguration> configuration = IdentityStore::load(true);
        const std::optional<AccountBinding> binding = AccountStore::load(true);
        if (!configuration || !binding) {
            std::cout << ordered_json{{"loaded", false}}.dump() << std::endl;
            return 1;
        }
        const std::string path = "/api/device/info";
        const ordered_json reply = QCoro::waitFor(postJSON(endpointURL(configuration->Endpoint), path,
                                                           deviceEnvelope(*configuration, path, ordered_json::object())));
        // The request's cancelled deadline ends in a queued turn, and the
        // reply is deleted later: let both happen before the process ends.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::cout << ordered_json{{"loaded", true},
                                  {"deviceId", configuration->DeviceID},
                                  {"hostKey", publicKeyText(configuration->PrivateKey)},
                                  {"account", binding->Account},
                                  {"linkPublicKey", publicKeyText(binding->LinkKey)},
                                  {"reply", reply}}
                         .dump()
                  << std::endl;
        return 0;
    } catch (const std::exception& error) {
        std::cout << ordered_json{{"error", error.what()}}.dump() << std::endl;
        return 1;
    }
}
