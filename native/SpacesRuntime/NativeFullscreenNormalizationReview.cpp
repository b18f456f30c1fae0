#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"

namespace vantoro::NativeFullscreenNormalizationReview {

const PinnedFullscreenRun::Table& pinnedRuns() {
    static const PinnedFullscreenRun::Table table;
    return table;
}

bool admitsRun(const std::string& run) { return PinnedFullscreenRun::admits(pinnedRuns(), run); }

void requireOriginal(const std::filesystem::path& directory, const std::string&) { PinnedFullscreenRun::refuse(pinnedRuns(), directory); }

bool completed(const std::filesystem::path& directory) {
    return PinnedFullscreenRun::completed(pinnedRuns(), directory, kReceiptName, false);
}

}  // namespace vantoro::NativeFullscreenNormalizationReview
