#pragma once

#include <filesystem>

#include <QCoro/QCoroTask>
#include <QUrl>

#include "native/App/pairing/HostConfiguration.h"
#include "native/App/repair/BoundedMacDownload.h"

namespace vantoro::UpdateDownload {

inline constexpr const char* path = "/api/device/update-download";
inline constexpr const char* refusedText = "The update download was refused. Try again from your approved Mac.";
inline constexpr const char* cancelledText = "cancelled";
inline constexpr const char* archiveName = "update.zip";

// POSTs the pairing's signed request for the offered archive to `website`
// on a session of its own (no cookies, credentials or redirects; 60 s
// without data or 180 s in all end it) and streams the body into
// `attempt`/"update.zip", which appears only once the whole body came.
// `bound` decides after every piece whether to go on. Throws MacError
// (refusedText) for any status but 200, a redirect included;
// TransportError for a broken transfer, a time-out, or a cancellation by
// the bound (cancelledText); the envelope's errors and file errors unchanged.
// Main thread.
QCoro::Task<void> fetch(QUrl website, HostConfiguration pairing, std::filesystem::path attempt, BoundedMacDownload& bound);

}  // namespace vantoro::UpdateDownload
