#pragma once

#include <string>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace vantoro {

// The website address check: the base URL of every request to `text`, a
// website address as typed or saved (not trimmed here). Accepts https with
// any host and port, and http only on the host written exactly "127.0.0.1"
// (no other spelling of that address); the path must be empty or
// "/"; no user, password, query or fragment. Any refusal throws
// MacError::message("Enter the independent Brasko HTTPS address.").
QUrl endpointURL(const std::string& text);

// `path` under `endpoint`, joined by a single "/" whether or not `path` starts with one.
QUrl websiteRequestURL(QUrl endpoint, const std::string& path);

// The most a postJSON reply may hold; no exchange of the website comes near it.
inline constexpr qint64 maxWebsiteReplyBytes = 1'048'576;

// Whether an answer's body stayed within the bound its request was made with.
enum class AnswerBody { whole, overBound };

// An HTTP answer as it came: its status and body. A body over its bound is
// not kept: receiving stopped as soon as its announced or received length
// passed the bound.
struct WebsiteAnswer {
    int status = 0;
    QByteArray body;
    AnswerBody received = AnswerBody::whole;
};

// The one request operation: POSTs `body` as compact JSON to `path` under
// `endpoint` (joined by a single "/", whether or not `path` starts with one)
// and returns the website's reply object. Exactly status 200 with a JSON
// object succeeds. Throws MacError for a redirect, a reply over
// maxWebsiteReplyBytes, a reply that is not an object and every other status (MacError::refused for 403); TransportError
// when no HTTP answer came within MacHTTP::timeout; the JSON parser's error for
// a reply that is not JSON; the JSON writer's error before anything is sent.
// `body` is a JSON object; null stands for an empty one.
// Main thread; nothing is retried.
QCoro::Task<nlohmann::ordered_json> postJSON(QUrl endpoint, std::string path, nlohmann::ordered_json body);

// The reply object of a postJSON answer, judged as postJSON documents: only
// status 200 with a JSON object is a reply; MacError or the JSON parser's
// error otherwise.
nlohmann::ordered_json websiteReply(const WebsiteAnswer& answer);

// A GET of `path` under `endpoint` (joined as postJSON joins them) within
// MacHTTP::timeout; any HTTP answer is returned as it is, redirects
// included, its body only when it holds at most `maxBodyBytes`. Throws
// TransportError when no HTTP answer came. Main thread.
QCoro::Task<WebsiteAnswer> getFrom(QUrl endpoint, std::string path, qint64 maxBodyBytes);

}  // namespace vantoro
