#pragma once

#include <optional>
#include <string>

#include <QImage>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "native/App/pairing/AccountBinding.h"

namespace vantoro::AccountLink {

// The page of `website` the phone opens for `linkID`: nine digits go in the
// path, a twelve-character short code after "#m=", a 32-character base64url
// code after "#link-mac="; nothing for any other link ID.
std::optional<QUrl> connectURL(const QUrl& website, const std::string& linkID);
// Six or nine digits unchanged; any other link ID in groups of three
// characters joined by single spaces (a shorter last group as it falls).
std::string displayCode(const std::string& linkID);
// The QR code of `text` (medium error correction, 4-module quiet zone),
// scaled by whole modules to at most `size` pixels unless one pixel per
// module is already wider; nothing when the text cannot be encoded.
std::optional<QImage> qrImage(const std::string& text, double size);
// The SHA-256 of the code's UTF-8 bytes, as given, in lower-case hex.
std::string codeHash(const std::string& code);
// {"linkId", "payload", "signature"}: the payload's exact JSON bytes (realm,
// kind, link id, time in whole milliseconds, a fresh nonce, then `extra`
// over them) and their signature with the link key, both in base64url.
// Throws MacError::message("Saved Mac sign-in is invalid. Sign in again.")
// when the key text does not decode, and CryptoError unchanged.
nlohmann::ordered_json packet(const std::string& linkID, const std::string& linkKey, const std::string& kind,
                              const nlohmann::ordered_json& extra, int64_t nowMilliseconds);
// The "host-link-register" packet that ties the new device key to the link.
nlohmann::ordered_json registration(const AccountBinding& binding, const std::string& code, const std::string& hostKey);
// Passes when a setup link for `setupAccount` (the pair-info reply's
// "account", nullptr when absent) and `website` belongs to the binding's
// account and website; throws one of three MacError sentences otherwise.
// Hosts are compared in lower case, since links carry the lower-cased origin.
void check(const std::optional<AccountBinding>& binding, const nlohmann::ordered_json* setupAccount, const QUrl& website);

}  // namespace vantoro::AccountLink
