#pragma once

#include <filesystem>
#include <string_view>

#include "native/SpacesRuntime/Ledger.h"
#include "platform/Uuid.h"

namespace vantoro {

// The read-only views of a run that the frame reviews and the retirements
// share: the run directory's identity and the ledger as a review reads it.
namespace NativeOriginalFrameReview {

// The run UUID a run directory is named by. JournalError::unsafeStorage
// unless its name is a UUID in canonical upper-case text, no link lies on its
// path, its parent is the Spaces run root "VantoroNativeSpaces", and it is a
// directory of this user without group or other permission bits.
platform::Uuid directoryID(const std::filesystem::path& directory);

// "intents.json" as the reviews read it: `format`, `run`, `intents` and the
// optional `frames`; every other key, the owned-display record included, is
// ignored. A DecodingError when those do not decode.
Ledger source(std::string_view bytes);

}  // namespace NativeOriginalFrameReview
}  // namespace vantoro
