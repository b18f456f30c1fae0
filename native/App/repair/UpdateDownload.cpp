#include "native/App/repair/UpdateDownload.h"

#include <chrono>
#include <exception>
#include <memory>

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/MacError.h"
#include "native/App/pairing/MacHTTP.h"
#include "native/App/pairing/TransportError.h"
#include "native/App/pairing/WebsiteClient.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/files/DurableFile.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/MainTask.h"

namespace vantoro::UpdateDownload {
namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kResourceTimeout = std::chrono::seconds(180);
constexpr const char* kPartialName = ".update.zip.download";

struct Transfer {
    platform::FileDescriptor file;
    int64_t written = 0;
    bool cancelled = false;
    bool expired = false;
    std::exception_ptr failure;  // a write that failed ends the transfer
};

int64_t announcedLength(const QNetworkReply& reply) {
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

// Takes what arrived, unless it would pass the bound: then nothing more is written and the transfer ends.
void receive(QNetworkReply& reply, Transfer& transfer, BoundedMacDownload& bound) {
    if (transfer.cancelled) return;
    const QByteArray piece = reply.readAll();
    if (bound.written(transfer.written + piece.size(), announcedLength(reply)) == BoundedMacDownload::Verdict::cancel) {
        transfer.cancelled = true;
        reply.abort();
        return;
    }
    try {
        platform::DurableFile::writeAll(transfer.file, std::string_view(piece.constData(), piece.size()));
    } catch (...) {
        // Qt's signal delivery must not be unwound; the failure is thrown once the reply has ended.
        transfer.failure = std::current_exception();
        transfer.cancelled = true;
        reply.abort();
        return;
    }
    transfer.written += piece.size();
}

}  // namespace

QCoro::Task<void> fetch(QUrl website, HostConfiguration pairing, std::filesystem::path attempt, BoundedMacDownload& bound) {
    const std::string body = platform::JsonWriter::write(deviceEnvelope(pairing, path, nlohmann::ordered_json::object()));
    const auto directory = platform::DurableFile::openDirectory(attempt);
    auto transfer = std::make_shared<Transfer>();
    transfer->file = platform::DurableFile::createExclusive(directory, kPartialName, 0600);

    const std::unique_ptr<QNetworkAccessManager> session = MacHTTP::ephemeralSession();
    QNetworkRequest request = MacHTTP::request(websiteRequestURL(website, path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(kIdleTimeout).count()));
    QNetworkReply* const reply = session->post(request, QByteArray::fromStdString(body));
    QPointer<QNetworkReply> guarded(reply);
    // The announced length is judged before any of the body is taken.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, transfer, &bound] {
        if (!transfer->cancelled &&
            bound.written(transfer->written, announcedLength(*reply)) == BoundedMacDownload::Verdict::cancel) {
            transfer->cancelled = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, &bound] { receive(*reply, *transfer, bound); });
    const platform::MainTask deadline =
        platform::MainTask::start([guarded, transfer](platform::CancellationToken token) -> QCoro::Task<void> {
            co_await platform::Clock::current().pause(kResourceTimeout, token);
            transfer->expired = true;
            if (guarded) guarded->abort();
        });
    co_await reply;
    deadline.cancel();
    if (!transfer->cancelled && reply->bytesAvailable() > 0) receive(*reply, *transfer, bound);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const std::string errorText = reply->errorString().toStdString();
    if (transfer->failure) std::rethrow_exception(transfer->failure);
    if (transfer->cancelled) throw TransportError(QNetworkReply::OperationCanceledError, cancelledText);
    if (transfer->expired) throw TransportError(QNetworkReply::TimeoutError, "The request timed out.");
    // An HTTP answer other than 200 is a refusal, whatever Qt derives from it.
    if (status.isValid() && status.toInt() != 200) throw MacError::message(refusedText);
    if (!status.isValid() || error != QNetworkReply::NoError) throw TransportError(error, errorText);
    platform::DurableFile::syncFile(transfer->file);
    platform::DurableFile::close(transfer->file);
    platform::DurableFile::rename(directory, kPartialName, archiveName);
}

}  // namespace vantoro::UpdateDownload
