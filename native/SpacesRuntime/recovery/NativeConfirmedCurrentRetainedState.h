#pragma once

#include <filesystem>
#include <vector>

#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"

namespace vantoro::NativeConfirmedFrameReview {

// What the restoration after confirmed-current and current-closure reviews
// re-proves before it starts, before each effect and at its end.

// Every reviewed window is still alone on its frame intent's Space, owned by
// the same process lifetime, listed once on layer 0 at exactly its observed
// frame. JournalError::invalidProof otherwise.
void retained(const std::filesystem::path& directory, const std::vector<Receipt>& rows);
// `retained` for the rows whose windows are not closed, every closure
// observed and admitted again, and the closed-frame receipt's window still
// absent.
void retainedCurrentState(const std::filesystem::path& directory, const std::vector<Receipt>& rows,
                          const std::vector<NativeCurrentClosureReview::Receipt>& closures);

}  // namespace vantoro::NativeConfirmedFrameReview
