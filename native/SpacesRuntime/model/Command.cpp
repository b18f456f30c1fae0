#include "native/SpacesRuntime/model/Command.h"

#include "platform/encoding/DecodingError.h"
#include "platform/encoding/JsonRecord.h"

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

platform::JsonFields::OrderedJson Command::toJson() const {
    platform::JsonFields::OrderedJson payload;
    platform::JsonFields::OrderedJson out;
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

void Command::write(platform::JsonStreamWriter& out) const {
    out.beginObject();
    if (kind == Kind::create) {
        out.key("create");
        out.beginObject();
        out.key("display");
        out.integer(display);
    } else {
        out.key("move");
        out.beginObject();
        out.key("_0");
        platform::JsonRecord::stream(window, out);
        out.key("from");
        out.integer(from);
        out.key("to");
        out.integer(to);
    }
    out.endObject();
    out.endObject();
}

Command Command::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    object(json, "command");
    const Json* create = optional(json, "create");
    const Json* move = optional(json, "move");
    if ((create == nullptr) == (move == nullptr)) throw platform::DecodingError("A command needs exactly one of \"create\" and \"move\".");
    if (create) return Command::create(uint32(required(*create, "display")));
    return Command::move(Window::fromJson(required(*move, "_0")), uint64(required(*move, "from")), uint64(required(*move, "to")));
}

}  // namespace vantoro
