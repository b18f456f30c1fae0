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

platform::JsonFields::OrderedJson NativeOwnedDisplayBinding::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["id"] = platform::JsonFields::uuidText(id);
    out["physical"] = physical;
    out["serial"] = serial;
    out["ownerPID"] = ownerPID;
    out["ownerBirth"] = ownerBirth;
    out["mode"] = mode.toJson();
    out["bounds"] = bounds.toJson();
    if (source) out["source"] = source->toJson();
    out["generation"] = generation;
    out["inputEpoch"] = inputEpoch;
    out["width"] = width;
    out["height"] = height;
    out["scale"] = scale;
    out["osBuild"] = osBuild;
    out["sourceSHA256"] = sourceSHA256;
    if (recoveryIdentity) out["recoveryIdentity"] = recoveryIdentity->toJson();
    return out;
}

NativeOwnedDisplayBinding NativeOwnedDisplayBinding::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    NativeOwnedDisplayBinding out;
    out.id = uuid(required(json, "id"));
    out.physical = uint32(required(json, "physical"));
    out.serial = uint32(required(json, "serial"));
    out.ownerPID = int32(required(json, "ownerPID"));
    out.ownerBirth = uint64(required(json, "ownerBirth"));
    out.mode = NativeFullscreenOriginalMode::fromJson(required(json, "mode"));
    out.bounds = Rect::fromJson(required(json, "bounds"));
    if (const Json* value = optional(json, "source")) out.source = NativeFullscreenSource::fromJson(*value);
    out.generation = uint64(required(json, "generation"));
    out.inputEpoch = uint64(required(json, "inputEpoch"));
    out.width = int64(required(json, "width"));
    out.height = int64(required(json, "height"));
    out.scale = int64(required(json, "scale"));
    out.osBuild = string(required(json, "osBuild"));
    out.sourceSHA256 = string(required(json, "sourceSHA256"));
    if (const Json* value = optional(json, "recoveryIdentity")) {
        out.recoveryIdentity = NativeOwnedDisplayRecoveryIdentity::fromJson(*value);
    }
    return out;
}

}  // namespace vantoro
