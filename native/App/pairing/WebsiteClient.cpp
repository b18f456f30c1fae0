#include "native/App/pairing/WebsiteClient.h"

#include <memory>
#include <stdexcept>

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>

#include "native/App/pairing/MacError.h"
#include "native/App/pairing/MacHTTP.h"
#include "native/App/pairing/TransportError.h"
#include "platform/encoding/JsonReader.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/MainTask.h"

namespace vantoro {
namespace {

using nlohmann::ordered_json;

const char* const kAddressSentence = "Enter the independent Brasko HTTPS address.";
const char* const kRedirectSentence = "Brasko redirects are refused. Use its exact HTTPS address.";
const char* const kUnreadableSentence = "Brasko returned an unreadable response. Check its address and try again.";
const char* const kExpiredSentence =
    "This setup link expired or belongs to another website. Create a new link on the same Brasko website, then "
    "paste the complete link here.";
const char* const kRefusedSentence = "Brasko refused the request. Check the address and try again.";

// The scheme as written: URL parsers lower-case it, and only the exact
// lower-case forms are accepted.
QString writtenScheme(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    return colon < 0 ? QString() : text.left(colon);
}

// The host as written, between "://" and the port, path, query or fragment.
// The URL parser rewrites "127.1", "2130706433", "0x7f.0.0.1" or
// "127.000.000.001" as "127.0.0.1"; only the exact text names this Mac.
QString writtenHost(const QString& text, const QString& scheme) {
    const QString separator = scheme + QStringLiteral("://");
    if (!text.startsWith(separator)) return {};
    qsizetype end = separator.size();
    while (end < text.size() && !QStringView(u":/?#").contains(text[end])) ++end;
    return text.mid(separator.size(), end - separator.size());
}

bool isOwnMachine(const QUrl& url, const QString& written, const QString& scheme) {
    return url.host() == u"127.0.0.1" && writtenHost(written, scheme) == u"127.0.0.1";
}

// No HTTP answer came, or it broke off. Qt also derives errors from an HTTP
// status, in ranges it shares with transport errors (a 407 answer gives the
// proxy-authentication error), so an answer with a status is judged by that
// status unless its connection failed (1-99) or the protocol broke down.
bool isTransportFailure(const QVariant& status, QNetworkReply::NetworkError error) {
    if (!status.isValid()) return true;
    return (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

struct DeleteLater {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Aborts `reply` once the whole exchange has taken MacHTTP::timeout; the
// returned task is cancelled when the reply finishes first.
platform::MainTask startDeadline(QNetworkReply* reply, std::shared_ptr<bool> expired) {
    QPointer<QNetworkReply> guarded(reply);
    return platform::MainTask::start([guarded, expired](platform::CancellationToken token) -> QCoro::Task<void> {
        co_await platform::Clock::current().pause(MacHTTP::timeout, token);
        *expired = true;
        if (guarded) guarded->abort();
    });
}

[[noreturn]] void throwFailure(int status, const ordered_json& reply) {
    const auto error = reply.find("error");
    const bool hasText = error != reply.end() && error->is_string();
    if (hasText && error->get<std::string>() == "Pairing code expired.") throw MacError::message(kExpiredSentence);
    std::string sentence = hasText ? error->get<std::string>() : kRefusedSentence;
    if (status == 403) throw MacError::refused(std::move(sentence));
    throw MacError::message(std::move(sentence));
}

// Aborts `reply` as soon as its announced length, or the bytes it has
// received, pass `maxBodyBytes`, so that a website cannot make this Mac hold
// more than that or wait for the rest.
void stopOverBound(QNetworkReply* reply, qint64 maxBodyBytes, std::shared_ptr<bool> overBound) {
    const auto check = [reply, maxBodyBytes, overBound] {
        if (*overBound) return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > maxBodyBytes) || reply->bytesAvailable() > maxBodyBytes) {
            *overBound = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
}

// Waits for `reply` within MacHTTP::timeout; an answer without an HTTP status
// is a TransportError.
QCoro::Task<WebsiteAnswer> awaitAnswer(QNetworkReply* reply, qint64 maxBodyBytes) {
    auto expired = std::make_shared<bool>(false);
    auto overBound = std::make_shared<bool>(false);
    stopOverBound(reply, maxBodyBytes, overBound);
    const platform::MainTask deadline = startDeadline(reply, expired);
    co_await reply;
    deadline.cancel();

    if (*expired) throw TransportError(QNetworkReply::TimeoutError, "The request timed out.");
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The abort that stopped an answer over its bound is no transport failure.
    if (*overBound && statusAttribute.isValid()) co_return WebsiteAnswer{statusAttribute.toInt(), {}, AnswerBody::overBound};
    if (isTransportFailure(statusAttribute, reply->error())) {
        throw TransportError(reply->error(), reply->errorString().toStdString());
    }
    co_return WebsiteAnswer{statusAttribute.toInt(), reply->readAll(), AnswerBody::whole};
}

}  // namespace

QUrl websiteRequestURL(QUrl endpoint, const std::string& path) {
    QString base = endpoint.path();
    while (base.endsWith(u'/')) base.chop(1);
    QString component = QString::fromStdString(path);
    if (component.startsWith(u'/')) component.remove(0, 1);
    endpoint.setPath(base + u'/' + component);
    return endpoint;
}

QUrl endpointURL(const std::string& text) {
    const QString written = QString::fromStdString(text);
    const QUrl url(written, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) throw MacError::message(kAddressSentence);
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment()) {
        throw MacError::message(kAddressSentence);
    }
    if (!url.path().isEmpty() && url.path() != u"/") throw MacError::message(kAddressSentence);
    const QString scheme = writtenScheme(written);
    if (scheme == u"https") return url;
    if (scheme == u"http" && isOwnMachine(url, written, scheme)) return url;
    throw MacError::message(kAddressSentence);
}

QCoro::Task<ordered_json> postJSON(QUrl endpoint, std::string path, ordered_json body) {
    if (body.is_null()) body = ordered_json::object();
    if (!body.is_object()) throw std::invalid_argument("A website request body is a JSON object.");
    const QByteArray data = QByteArray::fromStdString(platform::JsonWriter::write(body));
    QNetworkRequest request = MacHTTP::request(websiteRequestURL(endpoint, path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(MacHTTP::session().post(request, data));
    co_return websiteReply(co_await awaitAnswer(reply.get(), maxWebsiteReplyBytes));
}

ordered_json websiteReply(const WebsiteAnswer& answer) {
    if (answer.status >= 300 && answer.status <= 399) throw MacError::message(kRedirectSentence);
    if (answer.received == AnswerBody::overBound) throw MacError::message(kUnreadableSentence);

    ordered_json object = platform::JsonReader::parseOrdered(std::string_view(answer.body.constData(), answer.body.size()));
    if (!object.is_object()) throw MacError::message(kUnreadableSentence);
    if (answer.status != 200) throwFailure(answer.status, object);
    return object;
}

QCoro::Task<WebsiteAnswer> getFrom(QUrl endpoint, std::string path, qint64 maxBodyBytes) {
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(
        MacHTTP::session().get(MacHTTP::request(websiteRequestURL(endpoint, path))));
    co_return co_await awaitAnswer(reply.get(), maxBodyBytes);
}

}  // namespace vantoro
