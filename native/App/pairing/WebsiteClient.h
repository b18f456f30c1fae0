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

// An HTTP answer as it came: its status and body.
struct WebsiteAnswer {
    int status = 0;
    QByteArray body;
};

// The one request operation: POSTs `body` as compact JSON to `path` under
// `endpoint` (joined by a single "/", whether or not `path` starts with one)
// and returns the website's reply object. Exactly status 200 with a JSON
// object succeeds. Throws MacError for a redirect, a reply that is not an
// object and every other status (MacError::refused for 403); TransportError
// when no HTTP answer came within MacHTTP::timeout; the JSON parser's error for
// a reply that is not JSON; the JSON writer's error before anything is sent.
// `body` is a JSON object; null stands for an empty one.
// Main thread; nothing is retried.
QCoro::Task<nlohmann::ordered_json> postJSON(QUrl endpoint, std::string path, nlohmann::ordered_json body);

// A GET of `path` under `endpoint` (joined as postJSON joins them) within
// MacHTTP::timeout; any HTTP answer is returned as it is, redirects
// included. Throws TransportError when no HTTP answer came. Main thread.
QCoro::Task<WebsiteAnswer> getFrom(QUrl endpoint, std::string path);

}  // namespace vantoro
