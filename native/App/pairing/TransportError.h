#pragma once

#include <stdexcept>
#include <string>

#include <QNetworkReply>

namespace vantoro {

// A request that got no HTTP answer: no network, a TLS failure, the time-out,
// a cancellation. Thrown unchanged to callers, with Qt's own description.
class TransportError : public std::runtime_error {
public:
    TransportError(QNetworkReply::NetworkError code, const std::string& description)
        : std::runtime_error(description), code_(code) {}

    QNetworkReply::NetworkError code() const { return code_; }

private:
    QNetworkReply::NetworkError code_;
};

}  // namespace vantoro
