#include "native/SpacesRuntime/fullscreen/NativeFullscreenReleaseRetirement.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenReleaseRetirement::AbsentReleaseRead::toJson() const {
    return platform::JsonRecord::write(*this);
}

NativeFullscreenReleaseRetirement::AbsentReleaseRead NativeFullscreenReleaseRetirement::AbsentReleaseRead::fromJson(
    const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeFullscreenReleaseRetirement::AbsentReleaseRead>(json);
}

platform::JsonFields::OrderedJson NativeFullscreenReleaseRetirement::toJson() const { return platform::JsonRecord::write(*this); }

NativeFullscreenReleaseRetirement NativeFullscreenReleaseRetirement::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeFullscreenReleaseRetirement>(json);
}

}  // namespace vantoro
