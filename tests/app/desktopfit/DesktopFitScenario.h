#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "native/App/desktopfit/NativeDesktopFitCheckpoint.h"
#include "platform/files/Directories.h"
#include "tests/spaces/allocation/AllocationScenario.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// Display 1 with two desktops: Editor's windows 10, 20, 30 and 40 on the
// first, 50, 60 and 70 on the second (current: the first), sticky windows
// qualified from the cache, and an evidence directory path not made yet.
class DesktopFitScenario : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        cacheStickyQualificationForThisHost();
        app = simulatedMac().transact([](sim::SimState& state) {
            auto built = OneDesktopApp::build(state, {10, 20, 30, 40, 50, 60, 70});
            const uint64_t second = state.addSpace(1, sim::SpaceType::ordinary);
            for (const uint32_t number : {50u, 60u, 70u}) state.moveWindowToSpace(number, second);
            state.setCurrentSpace(1, built.desktop);
            return built;
        });
        for (const uint32_t number : app.windows) before[number] = placementOf(number);
        evidence = home() / "evidence";
    }

    sim::SimState mac() const { return simulatedMac().read(); }
    std::vector<uint64_t> desktops() const { return SimScenario::spacesOf(mac(), 1); }
    std::pair<std::set<uint64_t>, platform::Rect> placementOf(uint32_t number) const {
        const auto state = mac();
        return {state.window(number)->spaces, state.window(number)->frame};
    }
    std::map<uint32_t, std::pair<std::set<uint64_t>, platform::Rect>> placement() const {
        std::map<uint32_t, std::pair<std::set<uint64_t>, platform::Rect>> placed;
        for (const uint32_t number : app.windows) placed[number] = placementOf(number);
        return placed;
    }
    // The controlled windows on each desktop, at most `limit` to each.
    bool atMostOnEachDesktop(size_t limit) const {
        std::map<uint64_t, size_t> counts;
        for (const uint32_t number : app.windows) {
            const auto spaces = placementOf(number).first;
            if (spaces.size() != 1) return false;
            ++counts[*spaces.begin()];
        }
        for (const auto& [space, count] : counts) {
            if (count > limit) return false;
        }
        return true;
    }
    // Closes the second desktop's windows (and `also`), so that every
    // remaining window is on the current desktop, where the read-only
    // census sees it whole.
    void closeTheSecondDesktopsWindows(std::vector<uint32_t> also = {}) {
        also.insert(also.end(), {50, 60, 70});
        simulatedMac().transact([&](sim::SimState& state) {
            for (const uint32_t number : also) state.closeWindow(number);
        });
        std::erase_if(app.windows, [&](uint32_t number) { return std::ranges::count(also, number) != 0; });
        std::erase_if(before, [&](const auto& entry) { return std::ranges::count(also, entry.first) != 0; });
    }
    std::string file(const std::string& name) const { return fileBytes(evidence / name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(evidence / name); }
    // An operator's file: private to this user, as the run requires.
    void writeOperatorFile(const std::string& name, const std::string& bytes) const {
        const auto path = evidence / name;
        { std::ofstream(path, std::ios::binary) << bytes; }
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    void authorize(const std::string& sha, int64_t count) const {
        writeOperatorFile(NativeDesktopFitCheckpoint::kCreateAuthorization,
                          "{\"previewSHA256\":\"" + sha + "\",\"authorizedCreateCount\":" + std::to_string(count) + "}");
    }
    void markStop(const std::string& sha) const {
        writeOperatorFile(NativeDesktopFitCheckpoint::kRootStop, "{\"previewSHA256\":\"" + sha + "\",\"action\":\"stop\"}");
    }

    OneDesktopApp app;
    std::map<uint32_t, std::pair<std::set<uint64_t>, platform::Rect>> before;
    std::filesystem::path evidence;
};

}  // namespace vantoro::testing
