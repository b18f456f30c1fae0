#include "native/SpacesRuntime/NativeOwnedDisplayPreparation.h"

#include <algorithm>
#include <array>
#include <set>

#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"

namespace vantoro {
namespace {

void requireReachable(bool condition) {
    if (!condition) throw JournalError(JournalError::Case::corrupt);
}

constexpr std::array<const char*, 12> kPreimageKeys = {"id",     "mirror",    "main",       "x",          "y",           "width",
                                                       "height", "modeWidth", "modeHeight", "pixelWidth", "pixelHeight", "modeID"};
constexpr std::array<const char*, 6> kPreimageSizes = {"width", "height", "modeWidth", "modeHeight", "pixelWidth", "pixelHeight"};

// One display state of the preimage: exactly the twelve keys, numbers, sizes positive.
void requireDisplayState(const platform::JsonFields::Json& state) {
    requireProof(state.is_object() && state.size() == kPreimageKeys.size());
    for (const char* key : kPreimageKeys) requireProof(state.contains(key) && state.at(key).is_number());
    for (const char* key : kPreimageSizes) requireProof(state.at(key).get<double>() > 0);
}

uint64_t displayField(const platform::JsonFields::Json& state, const char* key) {
    const auto& value = state.at(key);
    requireProof(value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0));
    return value.get<uint64_t>();
}

// The preimage of the physical display mirroring the owned surface.
void requireMirrorPreimage(const std::string& preimage, uint32_t physical, uint32_t surface) {
    requireProof(!preimage.empty() && preimage.size() <= NativeOwnedDisplayPreparation::kPreimageLimit);
    const auto json = platform::JsonFields::parse(preimage);
    requireProof(json.is_object() && json.size() == 1 && json.contains("states"));
    const auto& states = json.at("states");
    requireProof(states.is_array() && states.size() == 2);
    std::set<uint64_t> ids;
    for (const auto& state : states) {
        requireDisplayState(state);
        const uint64_t id = displayField(state, "id");
        ids.insert(id);
        const uint64_t mirror = displayField(state, "mirror");
        if (id == physical) requireProof(mirror == surface);
        if (id == surface) requireProof(mirror == 0);
    }
    requireProof(ids == std::set<uint64_t>{physical, surface});
}

}  // namespace

void NativeOwnedDisplayPreparation::validate() const {
    binding.validate();
    if (cancelledBeforeDispatch) {
        requireReachable(!dispatchArmed && !surface && !surfaceUUID && !ownedPreimage && !released);
        return;
    }
    if (surface) {
        requireReachable(dispatchArmed && surfaceUUID && ownedPreimage);
        NativeOwnedDisplayPreparation replay{binding, true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        // The stored preimage is parsed here, outside the ledger's decoding.
        JournalError::corruptUnlessDecoded([&] { replay.observed(*surface, *surfaceUUID, *ownedPreimage); });
    } else {
        requireReachable(!surfaceUUID && !ownedPreimage);
    }
    if (released) {
        NativeOwnedDisplayPreparation unreleased = *this;
        unreleased.released.reset();
        unreleased.finish(*released);
    }
}

void NativeOwnedDisplayPreparation::observed(uint32_t newSurface, const std::string& uuid, const std::string& preimage) {
    requireProof(dispatchArmed && !cancelledBeforeDispatch && !released);
    requireProof(newSurface != 0 && newSurface != binding.physical && platform::Uuid::parse(uuid));
    requireProof(!surface || *surface == newSurface);
    requireProof(!surfaceUUID || *surfaceUUID == uuid);
    requireMirrorPreimage(preimage, binding.physical, newSurface);
    surface = newSurface;
    surfaceUUID = uuid;
    ownedPreimage = preimage;
}

void NativeOwnedDisplayPreparation::finish(const NativeOwnedDisplayRelease& release) {
    requireProof(dispatchArmed && !cancelledBeforeDispatch && !released);
    requireProof(release.physical == binding.physical && surface && *surface == release.retiredSurface);
    requireProof(surfaceUUID && *surfaceUUID == release.retiredUUID);
    requireProof(release.mode == binding.mode && release.bounds == binding.bounds);
    requireProof(release.physicalMain && release.physicalMirror == 0);
    const std::set<uint32_t> online(release.online.begin(), release.online.end());
    requireProof(release.online.size() <= 16 && online.size() == release.online.size());
    requireProof(online.count(binding.physical) != 0 && online.count(release.retiredSurface) == 0);
    released = release;
}

platform::JsonFields::OrderedJson NativeOwnedDisplayPreparation::toJson() const { return platform::JsonRecord::write(*this); }

NativeOwnedDisplayPreparation NativeOwnedDisplayPreparation::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<NativeOwnedDisplayPreparation>(json);
}

}  // namespace vantoro
