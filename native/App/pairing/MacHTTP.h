#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>

namespace vantoro::MacHTTP {

// Every exchange with the website must finish within this time.
inline constexpr std::chrono::seconds timeout{10};

// The one website session of the process, created on first use (safely, even
// from two callers at once) on the main thread and never replaced. It is
// ephemeral: no disk cache, no cookie is stored or sent, no credential is
// stored or offered, and redirects are not followed, so a 3xx answer is the
// final response.
QNetworkAccessManager& session();

// A new session with the same rules as session(), owned by the caller: a
// download gets a session of its own that it can end with all its requests.
std::unique_ptr<QNetworkAccessManager> ephemeralSession();

// A request for `url` with the session's rules: no reuse of credentials, and
// the system's trust store (or the test authorities).
QNetworkRequest request(const QUrl& url);

// Tests only: trust exactly `authorities` (and not the system's trust store)
// for every later request of this process; nullopt restores the system's
// trust store. The application never calls it.
void trustOnlyForTesting(std::optional<QList<QSslCertificate>> authorities);

}  // namespace vantoro::MacHTTP
