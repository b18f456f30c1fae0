#include <algorithm>
#include <set>

#include "native/SpacesRuntime/NativeOwnedDisplayObservedRetirement.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"

namespace vantoro::NativeOwnedDisplayObservedRetirement {
namespace {

using Case = JournalError::Case;

constexpr uint32_t kMaxOnline = 16;

NativeOwnedDisplayOwnerAbsence::Proof provenOwnerAbsence(const NativeOwnedDisplayBinding& binding) {
    auto proof = NativeOwnedDisplayOwnerAbsence::read(binding.ownerPID, binding.ownerBirth);
    NativeOwnedDisplayOwnerAbsence::validate(proof, binding.ownerPID, binding.ownerBirth);
    return proof;
}

std::string displayUUID(uint32_t display) {
    const auto uuid = platform::DisplayServices::uuid(display);
    JournalError::require(uuid.has_value(), Case::unqualified);
    return *uuid;
}

// Every online display, ascending by id, each with its UUID.
std::vector<Display> onlineDisplays() {
    const auto counted = platform::DisplayServices::onlineDisplayList(0);
    JournalError::require(counted.error == platform::DisplayError::success && counted.count >= 1 && counted.count <= kMaxOnline,
                          Case::invalidProof);
    auto listed = platform::DisplayServices::onlineDisplayList(counted.count);
    JournalError::require(
        listed.error == platform::DisplayError::success && listed.count == counted.count && listed.ids.size() == counted.count,
        Case::invalidProof);
    const std::set<uint32_t> ids(listed.ids.begin(), listed.ids.end());
    JournalError::require(ids.size() == listed.ids.size(), Case::invalidProof);
    std::vector<Display> online;
    for (const uint32_t id : ids) online.push_back(Display{id, displayUUID(id)});
    return online;
}

bool loginWindowInFront() {
    const auto front = platform::FrontmostApplication::current();
    return front && front->bundleIdentifier == platform::FrontmostApplication::kLoginWindow;
}

NativeSpaceAdapter observer() { return NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt); }

Physical physicalDisplay(uint32_t id, const platform::DisplayMode& mode) {
    Physical physical;
    physical.id = id;
    physical.uuid = displayUUID(id);
    physical.mode =
        NativeFullscreenOriginalMode{mode.pointWidth, mode.pointHeight, mode.pixelWidth, mode.pixelHeight, mode.modeID};
    const auto bounds = platform::DisplayServices::bounds(id).value_or(platform::DisplayRect{});
    physical.bounds = Rect{bounds.x, bounds.y, bounds.width, bounds.height};
    physical.main = platform::DisplayServices::mainDisplayID() == id;
    physical.mirror = platform::DisplayServices::mirrorsDisplay(id);
    physical.current = observer().currentSpace(id);
    return physical;
}

}  // namespace

Observation observe(const NativeOwnedDisplayPreparation& preparation, const std::string& uuid) {
    const auto& binding = preparation.binding;
    Observation sample;
    sample.ownerProof = provenOwnerAbsence(binding);
    sample.online = onlineDisplays();
    const auto mode = platform::DisplayServices::currentMode(binding.physical);
    JournalError::require(mode.has_value(), Case::unqualified);
    JournalError::require(!loginWindowInFront(), Case::unqualified);
    sample.raw = observer().rawObservation({});
    sample.uptime = platform::Clock::current().uptimeSeconds();
    sample.physical = physicalDisplay(binding.physical, *mode);
    sample.ownerAbsent = true;
    validateRead(sample, preparation, uuid);
    JournalError::require(provenOwnerAbsence(binding) == sample.ownerProof, Case::unresolved);
    JournalError::require(onlineDisplays() == sample.online, Case::invalidProof);
    JournalError::require(!loginWindowInFront(), Case::invalidProof);
    return sample;
}

}  // namespace vantoro::NativeOwnedDisplayObservedRetirement
