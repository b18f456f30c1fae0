#include "native/SpacesRuntime/fullscreen/NativeFullscreenAliveReview.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenAliveReview::AliveRead::toJson() const {
    return platform::JsonRecord::write(*this);
}

NativeFullscreenAliveReview::AliveRead NativeFullscreenAliveReview::AliveRead::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeFullscreenAliveReview::AliveRead>(json);
}

platform::JsonFields::OrderedJson NativeFullscreenAliveReview::toJson() const { return platform::JsonRecord::write(*this); }

NativeFullscreenAliveReview NativeFullscreenAliveReview::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeFullscreenAliveReview>(json);
}

}  // namespace vantoro
