#pragma once

#include <functional>

#include <nlohmann/json.hpp>

namespace vantoro::platform {

// How a one-shot request of the screen-capture framework answers its
// completion: with what it read, with neither a value nor an error, or
// never. A "return" rule of the request's operation chooses the last two
// with {"reply": "empty"} or {"reply": "silent"}.
enum class DeferredReply { answer, empty, silent };

// The reply an acting "return" rule's value asks for (nullptr: no such rule).
DeferredReply deferredReply(const nlohmann::json* returned);

// Runs `reply` on the main thread after the current call returned, as the
// framework calls its completion later and elsewhere.
void replyLater(std::function<void()> reply);

}  // namespace vantoro::platform
