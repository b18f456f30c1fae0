#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/repair/SelfRepair.h"
#include "platform/files/Directories.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// Held records written as a crash leaves them under this test's Application Support.
class RepairFixture : public VantoroTest {
protected:
    // The names the tests give a held run and a stuck audio-guard session.
    static constexpr const char* kHeldRun = "0B2C4E6A-1D3F-4A5B-8C7D-9E0F1A2B3C4D";
    static constexpr const char* kStuckSession = "2D4E6A8C-3F51-4C7D-AE9F-1A2B3C4D5E6F";

    std::filesystem::path support() const { return platform::Directories::applicationSupport(); }

    static void write(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static void privateDirectory(const std::filesystem::path& directory) {
        std::filesystem::create_directories(directory);
        ::chmod(directory.c_str(), 0700);
    }

    // A run whose "intents.json" holds only the owned-display record with
    // display 1's 1512x982 (3024x1964) mode: no journal reads it, so it holds.
    std::filesystem::path heldRun(const std::string& name,
                                  nlohmann::json mode = {
                                      {"width", 1512}, {"height", 982}, {"pixelWidth", 3024}, {"pixelHeight", 1964}}) {
        const auto run = support() / SelfRepair::runRootName / name;
        privateDirectory(run.parent_path());
        privateDirectory(run);
        const nlohmann::json intents{{"ownedDisplay", {{"binding", {{"physical", 1}, {"mode", std::move(mode)}}}}}};
        write(run / "intents.json", intents.dump());
        return run;
    }

    // An audio-guard session whose guard (a pid no process has) is gone and
    // whose newest snapshot records `uid` (device `id`) with `original`.
    std::filesystem::path stuckSession(const std::string& name, uint32_t id, const std::string& uid, uint32_t original) {
        const auto session = support() / SelfRepair::audioGuardName / name;
        privateDirectory(session.parent_path());
        privateDirectory(session);
        write(session / "guard.json", R"({"pid":4194000,"birth":1700000000000000})");
        const nlohmann::json snapshot{{"records", {{{"target", {{"id", id}, {"uid", uid}}}, {"original", original}}}}};
        write(session / "000.json", snapshot.dump());
        return session;
    }
};

}  // namespace vantoro::testing
