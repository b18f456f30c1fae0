#include <gtest/gtest.h>

#include "native/SpacesRuntime/operations/ExistingDesktopPreview.h"
#include "native/SpacesRuntime/model/Failure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

// Display 1: desktops 11, 10 and 13 and fullscreen Space 12; display 2: desktop 20.
ExistingDesktopPreview preview() {
    ExistingDesktopPreview value;
    value.display = 1;
    value.snapshot.spaces = {Space{11, 1, true}, Space{12, 1}, Space{10, 1, true}, Space{13, 1, true}, Space{20, 2, true}};
    value.snapshot.membership = {{window(5), {13}}, {window(3), {10}}, {window(3, 701), {11}}, {window(7), {11, 10}},
                                 {window(8), {12}}, {window(9), {20}}, {window(4), {11}}};
    value.actionable = {window(5), window(3), window(3, 701), window(7), window(8), window(9)};  // window 4 is not actionable
    return value;
}

TEST(ExistingDesktopPreviewTest, OffersTheDisplaysDesktopsAndItsMovableWindowsInOrder) {
    EXPECT_EQ(preview().targets(), (std::vector<uint64_t>{11, 10, 13}));
    EXPECT_EQ(preview().windows(), (std::vector<Window>{window(3), window(3, 701), window(5)}));
}

TEST(ExistingDesktopPreviewTest, TurnsAChoiceIntoOneMoveOrRefusesIt) {
    EXPECT_EQ(preview().command(window(3, 701), 10), Command::move(window(3, 701), 11, 10));
    EXPECT_EQ(preview().command(window(5), 11), Command::move(window(5), 13, 11));

    struct Refusal {
        const char* name;
        Window window;
        uint64_t target;
    };
    ExistingDesktopPreview full = preview();
    full.actionable.insert(window(4));  // desktop 11 now holds two actionable windows alone
    const Refusal refusals[] = {
        {"its own desktop", window(3), 10},
        {"its own desktop, of a pid sharing its number", window(3, 701), 11},
        {"a fullscreen Space", window(3), 12},
        {"a desktop of another display", window(3), 20},
        {"an unknown Space", window(3), 99},
        {"a window on two desktops", window(7), 11},
        {"a window of another display", window(9), 11},
        {"a window that is not actionable", window(4), 10},
        {"a window not in the census", window(6), 11},
    };
    for (const auto& refusal : refusals) {
        try {
            preview().command(refusal.window, refusal.target);
            ADD_FAILURE() << refusal.name << ": no refusal";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.value(), Failure::Case::changed) << refusal.name;
        }
    }
    // A full target is refused for its capacity before anything else is asked,
    // even for a choice that would be refused as changed.
    for (const Window& window : {window(5), window(3, 701), window(6)}) {
        try {
            full.command(window, 11);
            ADD_FAILURE() << window.id << ": no refusal";
        } catch (const NativeSpaceFailure& failure) {
            EXPECT_EQ(failure.value(), NativeSpaceFailure::Case::capacity) << window.id;
        }
    }
}

}  // namespace
