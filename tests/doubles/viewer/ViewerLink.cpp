#include "tests/doubles/viewer/ViewerLink.h"

#include <cstring>

#include <QLocalSocket>

#include "tests/doubles/RecordHeader.h"

namespace vantoro::testing {

ViewerLink::ViewerLink(QString socketPath, Handlers handlers) : path_(std::move(socketPath)), handlers_(std::move(handlers)) {
    QObject::connect(&server_, &QLocalServer::newConnection, [this] { accept(); });
}

ViewerLink::~ViewerLink() {
    if (socket_) QObject::disconnect(socket_, nullptr, nullptr, nullptr);
    server_.close();
}

std::optional<std::string> ViewerLink::listen() {
    QLocalServer::removeServer(path_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path_)) return server_.errorString().toStdString();
    return std::nullopt;
}

void ViewerLink::accept() {
    QLocalSocket* next = server_.nextPendingConnection();
    if (!next) return;
    if (socket_) {
        // One helper launch at a time: a second connection is refused.
        next->abort();
        next->deleteLater();
        return;
    }
    socket_ = next;
    QObject::connect(socket_, &QLocalSocket::readyRead, [this] { readAvailable(); });
    QObject::connect(socket_, &QLocalSocket::disconnected, [this] {
        if (handlers_.ended) handlers_.ended();
    });
    readAvailable();
}

void ViewerLink::send(const nlohmann::json& event) {
    if (!socket_) return;
    const std::string line = event.dump() + "\n";
    socket_->write(line.data(), static_cast<qint64>(line.size()));
}

void ViewerLink::close() {
    if (!socket_) return;
    socket_->flush();
    socket_->disconnectFromServer();
    if (socket_->state() != QLocalSocket::UnconnectedState) socket_->waitForDisconnected(2000);
}

void ViewerLink::readAvailable() {
    buffer_.append(socket_->readAll());
    if (!configured_ && !takeConfiguration()) return;
    while (takeRecord()) {
    }
}

bool ViewerLink::takeConfiguration() {
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0) return false;
    const auto configuration = nlohmann::json::parse(buffer_.constData(), buffer_.constData() + end, nullptr, false);
    buffer_.remove(0, end + 1);
    configured_ = true;
    if (handlers_.configured) handlers_.configured(configuration);
    return true;
}

bool ViewerLink::takeRecord() {
    if (static_cast<size_t>(buffer_.size()) < RecordHeader::size) return false;
    uint8_t bytes[RecordHeader::size];
    std::memcpy(bytes, buffer_.constData(), sizeof bytes);
    const auto header = RecordHeader::parse(bytes);
    const size_t whole = RecordHeader::size + header.length;
    if (static_cast<size_t>(buffer_.size()) < whole) return false;
    const auto* payload = reinterpret_cast<const uint8_t*>(buffer_.constData()) + RecordHeader::size;
    std::vector<uint8_t> copy(payload, payload + header.length);
    buffer_.remove(0, static_cast<qsizetype>(whole));
    if (handlers_.record) handlers_.record(header.kind, header.presentationTime, std::move(copy));
    return true;
}

}  // namespace vantoro::testing
