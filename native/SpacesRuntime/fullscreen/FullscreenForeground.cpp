#include "native/SpacesRuntime/fullscreen/FullscreenForeground.h"

#include <optional>
#include <string>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"

namespace vantoro {

platform::JsonFields::OrderedJson FullscreenForeground::toJson() const { return platform::JsonRecord::write(*this); }

FullscreenForeground FullscreenForeground::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<FullscreenForeground>(json);
}

FullscreenForeground FullscreenForeground::sample(uint32_t display) {
    const auto front = platform::FrontmostApplication::current();
    const auto require = [](bool condition) { JournalError::require(condition, JournalError::Case::invalidProof); };
    require(front.has_value());
    require(front->bundleIdentifier != std::string(platform::FrontmostApplication::kLoginWindow));
    FullscreenForeground reading;
    reading.pid = front->pid.value_or(0);
    reading.birth = VTNativeSpaceBridge::processEpoch(reading.pid);
    reading.space = NativeSpaceAdapter(NativeSpacePolicy::disabled, std::nullopt).currentSpace(display);
    require(reading.pid >= 1 && reading.birth != 0 && reading.space != 0);
    return reading;
}

}  // namespace vantoro
