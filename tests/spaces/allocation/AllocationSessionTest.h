#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/files/Directories.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/spaces/allocation/AllocationScenario.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {

// A Spaces session over a fresh run, with Editor's windows on the one desktop
// of display 1 (OneDesktopApp) and sticky windows qualified from the cache.
class AllocationSessionTest : public RunDirectoryTest {
protected:
    void SetUp() override {
        RunDirectoryTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        cacheStickyQualificationForThisHost();
        build({10, 20, 30, 40, 50});
    }

    void build(std::vector<uint32_t> numbers) {
        app = simulatedMac().transact([&](sim::SimState& state) {
            auto built = OneDesktopApp::build(state, numbers);
            countBridgedMoves(state);
            return built;
        });
        session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
    }
    // Builds the scenario again over a fresh run: its journals and visit journals are gone.
    void rebuild(std::vector<uint32_t> numbers) {
        session.reset();
        for (const auto& entry : std::filesystem::directory_iterator(run())) std::filesystem::remove_all(entry.path());
        build(std::move(numbers));
    }

    // Runs one operation of the session: the failure it ended with, nothing on success.
    static std::optional<NativeSpaceFailure> failureOf(QCoro::Task<void>&& task) {
        try {
            runTask(std::move(task));
        } catch (const NativeSpaceFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }
    std::optional<NativeSpaceFailure> arrange() {
        return failureOf(session->arrange(1, [this] { return authority; }));
    }

    void change(const std::function<void(sim::SimState&)>& apply) { simulatedMac().transact(apply); }
    std::set<uint64_t> spacesOf(uint32_t window) const { return simulatedMac().read().window(window)->spaces; }
    Rect frameOf(uint32_t window) const {
        const auto frame = simulatedMac().read().window(window)->frame;
        return Rect{frame.x, frame.y, frame.width, frame.height};
    }
    static platform::Rect toPlatform(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
    std::vector<uint64_t> desktops() const { return SimScenario::spacesOf(simulatedMac().read(), 1); }
    nlohmann::json storedIntents() const { return nlohmann::json::parse(readAll(journalFile())).at("intents"); }

    OneDesktopApp app;
    std::unique_ptr<NativeSpacesSession> session;
    Authority authority{4, 9, true};
};

}  // namespace vantoro::testing
