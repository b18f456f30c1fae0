#include "native/SpacesRuntime/Command.h"

#include "native/SpacesRuntime/DecodingError.h"

namespace vantoro {

Command Command::create(uint32_t display) {
    Command command;
    command.kind = Kind::create;
    command.display = display;
    return command;
}

Command Command::move(Window window, uint64_t from, uint64_t to) {
    Command command;
    command.kind = Kind::move;
    command.window = window;
    command.from = from;
    command.to = to;
    return command;
}

bool Command::operator==(const Command& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::create) return display == other.display;
    return window == other.window && from == other.from && to == other.to;
}

JsonFields::OrderedJson Command::toJson() const {
    JsonFields::OrderedJson payload;
    JsonFields::OrderedJson out;
    if (kind == Kind::create) {
        payload["display"] = display;
        out["create"] = std::move(payload);
    } else {
        payload["_0"] = window.toJson();
        payload["from"] = from;
        payload["to"] = to;
        out["move"] = std::move(payload);
    }
    return out;
}

Command Command::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    object(json, "command");
    const Json* create = optional(json, "create");
    const Json* move = optional(json, "move");
    if ((create == nullptr) == (move == nullptr)) throw DecodingError("A command needs exactly one of \"create\" and \"move\".");
    if (create) return Command::create(uint32(required(*create, "display")));
    return Command::move(Window::fromJson(required(*move, "_0")), uint64(required(*move, "from")), uint64(required(*move, "to")));
}

}  // namespace vantoro
