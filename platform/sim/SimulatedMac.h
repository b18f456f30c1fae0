#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/files/Directories.h"
#include "platform/machine/FaultRule.h"
#include "platform/sim/SimCall.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {

// A handle on the simulated Mac shared by every process of the application: a state
// directory holding "state.json" (the SimState) and "state.lock". Every change
// is a transaction under an exclusive flock on the lock file that ends with an
// atomic replace of the state file (new file, fsync, rename, fsync of the
// directory), so readers never see a partial state and a writer killed at any
// point leaves the previous state intact. A missing state file is seeded with
// defaultMac(); a state file that cannot be read is reported (SimError
// corrupt) and left as it is.
class SimulatedMac {
public:
    explicit SimulatedMac(std::filesystem::path directory);

    // $VANTORO_SIM_STATE, else "VantoroSimulatedMac" in Application Support.
    static SimulatedMac open();
    static std::filesystem::path defaultDirectory();
    // The state directory that a process with `environment`, working in
    // `workingDirectory`, opens: as `open` does for this process.
    static std::filesystem::path directoryNamedBy(const platform::Directories::EnvironmentLookup& environment,
                                                  const std::filesystem::path& workingDirectory);

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path stateFile() const { return directory_ / "state.json"; }

    // The machine as it stands now (as every read sees it, without the private
    // virtual displays of processes that are gone).
    SimState read() const;
    // The same, shared rather than copied, for callers that only read it.
    std::shared_ptr<const SimState> readShared() const;

    // Applies `change` to the current state under the lock and stores the
    // result when it differs; returns what `change` returns. When `change`
    // throws, nothing is stored and the exception passes on.
    template <typename Change>
    auto transact(Change&& change) const {
        using Result = std::invoke_result_t<Change&, SimState&>;
        if constexpr (std::is_void_v<Result>) {
            update([&](SimState& state) { change(state); });
        } else {
            std::optional<Result> result;
            update([&](SimState& state) { result.emplace(change(state)); });
            return std::move(*result);
        }
    }

    // One call of the simulated operation `operation`: counts it against the
    // fault rules (applying a "mutate" rule's commands) and reads the machine.
    // Without a rule for the operation this is a plain read that takes no lock.
    SimCall call(std::string_view operation) const;
    std::optional<FaultRule> consumeFault(std::string_view operation) const { return call(operation).fault; }

    // Replaces whatever is stored, even an unreadable state, with defaultMac().
    void reset() const;

private:
    void update(const std::function<void(SimState&)>& change) const;
    void ensureDirectory() const;
    std::optional<SimState> load() const;
    std::shared_ptr<const SimState> loadShared() const;
    void store(const SimState& state) const;

    std::filesystem::path directory_;
};

}  // namespace vantoro::sim
