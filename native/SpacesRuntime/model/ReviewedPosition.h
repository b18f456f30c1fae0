#pragma once

#include <string>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// What a reviewer saw of a window a partial restore left at a wrong
// position: the frame intent to correct, the run's "intents.json" as
// reviewed (its SHA-256 in lower-case hexadecimal), the window's frame (the
// original size at another position) and the desktop.
struct ReviewedPosition {
    platform::Uuid frameID;
    std::string ledgerSHA256;
    FrameBox current;
    Snapshot snapshot;
};

}  // namespace vantoro
