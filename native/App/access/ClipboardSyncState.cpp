#include "native/App/access/ClipboardSyncState.h"

#include <QString>
#include <nlohmann/json.hpp>

#include "platform/encoding/JsonWriteError.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro {
namespace {

size_t utf16Units(const std::string& text) { return static_cast<size_t>(QString::fromUtf8(text).size()); }

std::optional<std::string> messageFor(const std::string& session, int64_t sequence, const std::string& text) {
    nlohmann::ordered_json message;
    message["type"] = "clipboard-text";
    message["session"] = session;
    message["sequence"] = sequence;
    message["text"] = text;
    try {
        return platform::JsonWriter::write(message);
    } catch (const std::exception&) {
        // Text that is not valid UTF-8 cannot travel as JSON.
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> ClipboardSyncState::changed(int64_t count, const Read& read) {
    if (session.empty() || count == changeCount) return std::nullopt;
    changeCount = count;
    const std::optional<std::string> text = read();
    if (!text || utf16Units(*text) > maxTextUnits) return std::nullopt;
    if (sequence >= maxSequence) return std::nullopt;
    const platform::Sha256::Digest digest = platform::Sha256::digest(*text);
    if (lastDigest == digest) return std::nullopt;
    const std::optional<std::string> message = messageFor(session, sequence + 1, *text);
    if (!message || message->size() > maxMessageBytes) return std::nullopt;
    ++sequence;
    lastDigest = digest;
    return std::vector<uint8_t>(message->begin(), message->end());
}

}  // namespace vantoro
