#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/bridge/VTNativeDisplayPreimage.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro::testing {

// The simulated adapter's display preimage of `physical` and `virtualDisplay`
// as the bytes the teardown stores (two twelve-key display states).
inline std::optional<std::string> displayPreimageBytes(uint32_t physical, uint32_t virtualDisplay) {
    const auto preimage = VTNativeDisplayPreimage(physical, virtualDisplay);
    if (!preimage) return std::nullopt;
    return platform::JsonWriter::write(*preimage);
}

// The teardown binding of window 51 of pid 800 on its fullscreen Space 12,
// filling the physical display whose state comes first in `preimage`.
inline NativeFullscreenTeardownBinding teardownBindingOf(const std::string& preimage) {
    const auto state = nlohmann::json::parse(preimage).at("states").at(0);
    NativeFullscreenTeardownBinding binding;
    binding.adapterID = platform::Uuid::random();
    binding.source = NativeFullscreenSource{Window{51, 800, 1'700'000'000'000'000ULL}, 12};
    binding.physical = state.at("id").get<uint32_t>();
    binding.virtualDisplay = nlohmann::json::parse(preimage).at("states").at(1).at("id").get<uint32_t>();
    binding.generation = 3;
    binding.inputEpoch = 5;
    binding.viewport = Rect{state.at("x").get<double>(), state.at("y").get<double>(), state.at("width").get<double>(),
                            state.at("height").get<double>()};
    binding.frame = binding.viewport;
    binding.mode = NativeFullscreenOriginalMode{state.at("modeWidth").get<int64_t>(), state.at("modeHeight").get<int64_t>(),
                                                state.at("pixelWidth").get<int64_t>(), state.at("pixelHeight").get<int64_t>(),
                                                state.at("modeID").get<int32_t>()};
    binding.osBuild = "24F74";
    binding.sourceSHA256 = std::string(64, 'c');
    binding.ownedPreimage = preimage;
    binding.navigation = NativeFullscreenCleanupNavigation{12, 800, 1'700'000'000'000'000ULL, true};
    return binding;
}

// The proof that the source came back exactly where the binding recorded it.
inline NativeFullscreenFinalVerification exactFinalVerification(const NativeFullscreenTeardownBinding& binding) {
    return NativeFullscreenFinalVerification{true, true, FrameBox::from(binding.frame), FrameBox::from(binding.viewport)};
}

}  // namespace vantoro::testing
