#include "native/SpacesRuntime/NativeFullscreenNormalizationReview.h"

namespace vantoro::NativeFullscreenNormalizationReview {

const PinnedFullscreenReview& review() {
    static const PinnedFullscreenReview instance(kReceiptName, PinnedFullscreenReview::Foreground::absent, {});
    return instance;
}

}  // namespace vantoro::NativeFullscreenNormalizationReview
