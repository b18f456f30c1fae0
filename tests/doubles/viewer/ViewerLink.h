#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QLocalServer>
#include <QString>
#include <nlohmann/json.hpp>

class QLocalSocket;

namespace vantoro::testing {

// The viewer's end of the helper double's relay: a socket the double
// connects to, carrying what the application wrote to its helper (the
// configuration line, then framed records) one way and the helper's event
// lines the other. One connection, one helper launch.
class ViewerLink {
public:
    struct Handlers {
        std::function<void(const nlohmann::json& configuration)> configured;
        std::function<void(uint8_t kind, int64_t presentationTime, std::vector<uint8_t> payload)> record;
        // The relay closed: the application stopped its helper.
        std::function<void()> ended;
    };

    ViewerLink(QString socketPath, Handlers handlers);
    ~ViewerLink();
    ViewerLink(const ViewerLink&) = delete;
    ViewerLink& operator=(const ViewerLink&) = delete;

    // Starts listening; the reason when it cannot.
    std::optional<std::string> listen();
    // Writes one event line to the helper's output.
    void send(const nlohmann::json& event);
    // Writes out what is pending, then closes the connection.
    void close();

private:
    void accept();
    void readAvailable();
    bool takeConfiguration();
    bool takeRecord();

    QString path_;
    Handlers handlers_;
    QLocalServer server_;
    QLocalSocket* socket_ = nullptr;
    QByteArray buffer_;
    bool configured_ = false;
};

}  // namespace vantoro::testing
