#include <filesystem>

#include <gtest/gtest.h>

#include "platform/mac/CommandLineTools.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;
using platform::CommandLineTools::executable;

namespace {

class CommandLineToolsTest : public VantoroTest {};

// Where the simulated Mac's tools are looked for: $VANTORO_SIM_TOOLS set, or empty.
enum class ToolsFolder { named, besideBundle };

// The Mac's paths become the simulated Mac's tools, in $VANTORO_SIM_TOOLS or
// else beside the main bundle; every other path, a test's double included,
// stays as it is.
TEST_F(CommandLineToolsTest, TheMacsToolsAreTheSimulatedMacsAndOtherPathsTheirOwn) {
    const auto tools = home() / "tools";
    const auto besideBundle = std::filesystem::path(testBundle()).parent_path() / "bin";
    const struct {
        ToolsFolder folder;
        std::filesystem::path path;
        std::filesystem::path runs;
    } cases[] = {
        {ToolsFolder::named, "/usr/bin/pgrep", tools / "vantoro-pgrep"},
        {ToolsFolder::named, "/usr/bin/afplay", tools / "vantoro-afplay"},
        {ToolsFolder::named, home() / "pgrep", home() / "pgrep"},
        {ToolsFolder::named, "/usr/bin/pgrep2", "/usr/bin/pgrep2"},
        {ToolsFolder::besideBundle, "/usr/bin/pgrep", besideBundle / "vantoro-pgrep"},
        {ToolsFolder::besideBundle, "/usr/bin/afplay", besideBundle / "vantoro-afplay"},
    };
    for (const auto& c : cases) {
        setEnvironment("VANTORO_SIM_TOOLS", c.folder == ToolsFolder::named ? tools.string() : "");
        EXPECT_EQ(executable(c.path), c.runs) << c.path;
    }
}

}  // namespace
