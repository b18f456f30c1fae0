#include "native/App/pairing/BuiltInWebsite.h"

#include <cstdlib>

#include <QSslCertificate>

#include "native/App/pairing/MacHTTP.h"
#include "native/App/pairing/MacPairingRequest.h"

namespace vantoro::BuiltInWebsite {
namespace {

// Only the build that carries the tests compiles this file with the hook
// (see CMakeLists.txt): a shipped build cannot be redirected.
#ifdef VANTORO_TEST_WEBSITE_HOOKS
const char* testSetting(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0' ? value : nullptr;
}
#else
const char* testSetting(const char*) { return nullptr; }
#endif

}  // namespace

std::string address() {
    if (const char* replaced = testSetting("VANTORO_TEST_WEBSITE")) return replaced;
    return MacPairingRequest::defaultWebsite;
}

void trustTestAuthority() {
    const char* authority = testSetting("VANTORO_TEST_WEBSITE_AUTHORITY");
    if (!authority) return;
    MacHTTP::trustOnlyForTesting(QSslCertificate::fromPath(QString::fromUtf8(authority)));
}

}  // namespace vantoro::BuiltInWebsite
