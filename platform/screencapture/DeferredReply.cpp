#include "platform/screencapture/DeferredReply.h"

#include "platform/tasks/MainQueue.h"

namespace vantoro::platform {

DeferredReply deferredReply(const nlohmann::json* value) {
    if (!value || !value->is_object()) return DeferredReply::answer;
    const auto reply = value->value("reply", std::string());
    if (reply == "empty") return DeferredReply::empty;
    if (reply == "silent") return DeferredReply::silent;
    return DeferredReply::answer;
}

void replyLater(std::function<void()> reply) { MainQueue::async(std::move(reply)); }

}  // namespace vantoro::platform
