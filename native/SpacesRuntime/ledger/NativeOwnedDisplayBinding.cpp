#include "native/SpacesRuntime/ledger/NativeOwnedDisplayBinding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

void require(bool condition) {
    if (!condition) throw JournalError(JournalError::Case::invalidProof);
}

bool storable(double value) { return std::isfinite(value) && std::fabs(value) < 1'000'000; }

bool validSource(const NativeFullscreenSource& source) {
    return source.window.id != 0 && source.window.pid >= 1 && source.window.processEpoch != 0 && source.space != 0;
}

}  // namespace

void NativeOwnedDisplayBinding::validate() const {
    require(!recoveryIdentity || recoveryIdentity->valid());
    require(physical != 0 && serial >= 1 && serial <= 16'777'215);
    require(ownerPID >= 1 && ownerBirth != 0 && generation != 0 && inputEpoch != std::numeric_limits<uint64_t>::max());
    require(mode.width >= 1 && mode.height >= 1 && mode.width <= mode.pixelWidth && mode.height <= mode.pixelHeight);
    require(storable(bounds.x) && storable(bounds.y) && storable(bounds.width) && storable(bounds.height));
    require(bounds.width > 0 && bounds.height > 0);
    require(bounds.width == static_cast<double>(mode.width) && bounds.height == static_cast<double>(mode.height));
    require(width >= 640 && height >= 360 && std::max(width, height) <= 3840 && std::min(width, height) <= 2160);
    require(scale == 1 || scale == 2);
    require(!osBuild.empty() && osBuild.size() <= 64 && sourceSHA256.size() == 64);
    require(!source || validSource(*source));
}

platform::JsonFields::OrderedJson NativeOwnedDisplayBinding::toJson() const { return platform::JsonRecord::write(*this); }

NativeOwnedDisplayBinding NativeOwnedDisplayBinding::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeOwnedDisplayBinding>(json);
}

}  // namespace vantoro
