#include "native/SpacesRuntime/NativeFullscreenSplitRetirementReview.h"

namespace vantoro::NativeFullscreenSplitRetirementReview {

const PinnedFullscreenReview& review() {
    static const PinnedFullscreenReview instance(kReceiptName, PinnedFullscreenReview::Foreground::recorded, {});
    return instance;
}

}  // namespace vantoro::NativeFullscreenSplitRetirementReview
