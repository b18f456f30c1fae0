#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/fullscreen/LocalOwnedFullscreenProbe.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"

using namespace vantoro;

namespace {

using Arguments = std::vector<std::string>;

const Arguments kBase = {"VantoroMac", "--probe-capture", "--native-spaces", "--retina-phone"};

Arguments request(const Arguments& target, const Arguments& more = {}) {
    Arguments all = kBase;
    all.push_back(LocalOwnedFullscreenProbe::option);
    all.insert(all.end(), target.begin(), target.end());
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

Arguments without(Arguments arguments, const std::string& option) {
    std::erase(arguments, option);
    return arguments;
}

// The parse's answer: the target, or "changed" for a refusal.
std::optional<LocalOwnedFullscreenProbe> parsed(const Arguments& arguments, bool& refused) {
    refused = false;
    try {
        return LocalOwnedFullscreenProbe::parse(arguments);
    } catch (const NativeFullscreenSourceFailure& failure) {
        refused = failure == NativeFullscreenSourceFailure::Case::changed;
        EXPECT_TRUE(refused);
        return std::nullopt;
    }
}

TEST(LocalOwnedFullscreenProbeTest, TheTargetIsThePidWindowAndEpochRightAfterTheFlag) {
    struct Case {
        const char* name;
        Arguments arguments;
        std::optional<Window> target;  // nothing: refused
    };
    const std::vector<Case> cases = {
        {"plain", request({"512", "77", "1700000000000000"}), Window{77, 512, 1'700'000'000'000'000}},
        {"pid with a plus sign", request({"+512", "77", "9"}), Window{77, 512, 9}},
        {"largest values", request({"2147483647", "4294967295", "18446744073709551615"}),
         Window{4294967295u, 2147483647, 18446744073709551615ull}},
        {"only two values follow", request({"512", "77"}), std::nullopt},
        {"window number out of range", request({"512", "4294967296", "9"}), std::nullopt},
        {"pid out of range", request({"2147483648", "77", "9"}), std::nullopt},
        {"epoch out of range", request({"512", "77", "18446744073709551616"}), std::nullopt},
        {"a letter in a value", request({"512", "12a", "9"}), std::nullopt},
        {"a space in a value", request({"512", " 77", "9"}), std::nullopt},
        {"a sign alone", request({"+", "77", "9"}), std::nullopt},
        {"zero pid", request({"0", "77", "9"}), std::nullopt},
        {"minus zero pid", request({"-0", "77", "9"}), std::nullopt},
        {"negative pid", request({"-512", "77", "9"}), std::nullopt},
        {"zero window", request({"512", "0", "9"}), std::nullopt},
        {"zero epoch", request({"512", "77", "0"}), std::nullopt},
        {"flag twice", request({"512", "77", "9"}, {LocalOwnedFullscreenProbe::option}), std::nullopt},
        {"capture probe twice", request({"512", "77", "9"}, {"--probe-capture"}), std::nullopt},
        {"with --physical", request({"512", "77", "9"}, {"--physical"}), std::nullopt},
        {"with the route probe", request({"512", "77", "9"}, {"--probe-native-display-route"}), std::nullopt},
        {"without --native-spaces", without(request({"512", "77", "9"}), "--native-spaces"), std::nullopt},
        {"without --retina-phone", without(request({"512", "77", "9"}), "--retina-phone"), std::nullopt},
        {"without --probe-capture", without(request({"512", "77", "9"}), "--probe-capture"), std::nullopt},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        bool refused = false;
        const auto target = parsed(one.arguments, refused);
        EXPECT_EQ(refused, !one.target.has_value());
        if (one.target) {
            ASSERT_TRUE(target);
            EXPECT_EQ(target->window, *one.target);
        }
    }
}

TEST(LocalOwnedFullscreenProbeTest, WithoutTheFlagThereIsNoTargetWhateverElseIsGiven) {
    for (const auto& arguments : {kBase, Arguments{"VantoroMac"}, Arguments{"VantoroMac", "--probe-capture", "--probe-capture"},
                                  Arguments{"VantoroMac", "--physical", "512", "77", "9"}}) {
        bool refused = true;
        EXPECT_FALSE(parsed(arguments, refused));
        EXPECT_FALSE(refused);
    }
}

TEST(LocalOwnedFullscreenProbeTest, OnlyTheExactWindowOfTheSameProcessLifetimePasses) {
    const LocalOwnedFullscreenProbe target{Window{77, 512, 9}};
    EXPECT_NO_THROW(target.requireExact(Window{77, 512, 9}));
    for (const auto& other : {std::optional<Window>{}, std::optional(Window{77, 512, 10}), std::optional(Window{78, 512, 9}),
                              std::optional(Window{77, 513, 9})}) {
        EXPECT_THROW(target.requireExact(other), NativeFullscreenSourceFailure);
    }
}

}  // namespace
