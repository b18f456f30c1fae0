#pragma once

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Window.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro::NativeDesktopFitCheckpoint {

// A controlled window and the frame it had when the plan was made; the
// frame is compared exactly.
struct WindowFrame {
    Window window;
    FrameBox frame;

    bool operator==(const WindowFrame&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("window", self.window);
        visit("frame", self.frame);
    }
    platform::JsonFields::OrderedJson toJson() const { return platform::JsonRecord::write(*this); }
    static WindowFrame fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<WindowFrame>(json); }
};

}  // namespace vantoro::NativeDesktopFitCheckpoint
