#include "native/App/pairing/MacHTTP.h"

#include <atomic>
#include <mutex>
#include <optional>

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSslConfiguration>
#include <QThread>

namespace vantoro::MacHTTP {
namespace {

// A cookie jar that keeps nothing and offers nothing.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

std::mutex testAuthoritiesLock;
std::optional<QList<QSslCertificate>> testAuthorities;
// The process's session once made; a change of trust reaches its kept connections.
std::atomic<QNetworkAccessManager*> madeSession{nullptr};

QNetworkAccessManager* makeSession() {
    auto* manager = new QNetworkAccessManager();
    if (auto* application = QCoreApplication::instance(); application && manager->thread() != application->thread()) {
        manager->moveToThread(application->thread());
    }
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setCookieJar(new NoCookies(manager));
    manager->setCache(nullptr);
    return manager;
}

}  // namespace

QNetworkAccessManager& session() {
    // Lives until the process ends, like the process's URL session.
    static QNetworkAccessManager* const manager = [] {
        QNetworkAccessManager* made = makeSession();
        madeSession.store(made);
        return made;
    }();
    return *manager;
}

std::unique_ptr<QNetworkAccessManager> ephemeralSession() { return std::unique_ptr<QNetworkAccessManager>(makeSession()); }

QNetworkRequest request(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    std::lock_guard lock(testAuthoritiesLock);
    if (testAuthorities) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(*testAuthorities);
        request.setSslConfiguration(configuration);
    }
    return request;
}

void trustOnlyForTesting(std::optional<QList<QSslCertificate>> authorities) {
    {
        std::lock_guard lock(testAuthoritiesLock);
        testAuthorities = std::move(authorities);
    }
    // A kept connection holds the trust it was opened with, and would carry it
    // into the next handshake with the same host and port.
    QNetworkAccessManager* const manager = madeSession.load();
    if (!manager) return;
    if (manager->thread() == QThread::currentThread()) {
        manager->clearConnectionCache();
    } else {
        QMetaObject::invokeMethod(manager, [manager] { manager->clearConnectionCache(); }, Qt::QueuedConnection);
    }
}

}  // namespace vantoro::MacHTTP
