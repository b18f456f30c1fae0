#include "native/SpacesRuntime/NativeFullscreenSourceEndedRetirementReview.h"

namespace vantoro::NativeFullscreenSourceEndedRetirementReview {

const PinnedFullscreenReview& review() {
    static const PinnedFullscreenReview instance(kReceiptName, PinnedFullscreenReview::Foreground::recorded, {});
    return instance;
}

}  // namespace vantoro::NativeFullscreenSourceEndedRetirementReview
