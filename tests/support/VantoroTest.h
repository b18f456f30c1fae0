#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/tasks/VirtualClock.h"
#include "platform/sim/SimulatedMac.h"

namespace vantoro::testing {

// Base fixture: every test gets a fresh home (HOME and the XDG directories in
// a temporary folder, so user defaults, Application Support and the simulated
// Mac's state start empty), its own simulated Mac ($VANTORO_SIM_STATE inside
// that home, seeded on first use) with this build's tools ($VANTORO_SIM_TOOLS),
// the build's application bundle as main bundle, a virtual clock installed as
// the current clock, and a Spaces bridge that resolves the window server's
// functions anew from this test's machine. TearDown puts the process-wide
// test overrides back and removes the home; once the whole fixture is gone,
// the case fails if a pause on its clock is still pending, an outside wait
// still held, other durable-file operations still installed, or its home is
// still there (never removed, not removable, or made again), which is then
// removed. LeftoverCheck and OutsideHomeCheck look at the rest.
class VantoroTest : public ::testing::Test {
protected:
    ~VantoroTest() override;
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& home() const { return home_; }
    platform::VirtualClock& clock() { return clock_; }
    // The simulated Mac of this test, the one child processes started by the test see too.
    sim::SimulatedMac simulatedMac() const { return sim::SimulatedMac(home_ / "simulated-mac"); }
    // Sets an environment variable for this test only.
    void setEnvironment(const std::string& name, const std::string& value);

private:
    void resetProcessWideOverrides();
    void failIfHomeLeft();
    std::string homeLeftCause() const;

    std::filesystem::path home_;
    // How TearDown's removal of the home went; nothing before TearDown.
    std::optional<std::error_code> homeRemoval_;
    platform::VirtualClock clock_;
    std::map<std::string, std::optional<std::string>> savedEnvironment_;
};

}  // namespace vantoro::testing
