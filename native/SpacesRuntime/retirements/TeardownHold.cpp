#include "native/SpacesRuntime/retirements/TeardownHold.h"

#include "native/SpacesRuntime/NativeFullscreenAutomaticRetirement.h"
#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"
#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"

namespace vantoro::TeardownHold {

bool holds(const std::filesystem::path& directory) {
    const bool retired = NativeFullscreenAutomaticRetirement::completed(directory) ||
                         NativeFullscreenSourceEndedRetirementReview::review().completed(directory) ||
                         NativeFullscreenSplitRetirementReview::review().completed(directory) ||
                         NativeFullscreenNormalizationReview::review().completed(directory);
    return !retired && NativeFullscreenTeardownJournal::requiresHold(directory);
}

}  // namespace vantoro::TeardownHold
