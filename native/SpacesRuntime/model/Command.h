#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonStreamWriter.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// One Spaces effect: add an ordinary desktop on a display, or move a window
// from one Space to another.
struct Command {
    enum class Kind { create, move };

    Kind kind = Kind::create;
    uint32_t display = 0;  // create only
    Window window;         // move only
    uint64_t from = 0;     // move only
    uint64_t to = 0;       // move only

    static Command create(uint32_t display);
    static Command move(Window window, uint64_t from, uint64_t to);

    bool isCreate() const { return kind == Kind::create; }
    bool isMove() const { return kind == Kind::move; }

    // Same case and equal payload; the other case's fields take no part.
    bool operator==(const Command& other) const;

    // {"create":{"display":d}} or {"move":{"_0":window,"from":f,"to":t}}.
    platform::JsonFields::OrderedJson toJson() const;
    // The same bytes as `toJson` written, with no tree in between.
    void write(platform::JsonStreamWriter& out) const;
    // Exactly one of "create" and "move" must be present.
    static Command fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
