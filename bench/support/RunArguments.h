#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vantoro::bench {

// A measured run: this many interleaved rounds of the full workload.
struct MeasuredRounds {
    int count;
};

// The test command's run: one round of a much smaller workload through the
// same code paths, only to show the program still works.
struct SmokeRun {};

// What a benchmark's first argument asks for: `smoke`, a number of rounds (at
// least one), or, without it, the benchmark's default number of rounds.
class RunArguments {
public:
    static RunArguments parse(int argc, char** argv, int defaultRounds) {
        if (argc < 2) return RunArguments(MeasuredRounds{defaultRounds});
        if (std::string_view(argv[1]) == "smoke") return RunArguments(SmokeRun{});
        return RunArguments(MeasuredRounds{std::max(1, std::atoi(argv[1]))});
    }

    int rounds() const {
        const auto* measured = std::get_if<MeasuredRounds>(&length_);
        return measured ? measured->count : 1;
    }

    // The work one run of a contender does: `full` when measuring, `smoke`
    // for a smoke run.
    template <typename Workload>
    Workload workload(Workload full, Workload smoke) const {
        return std::holds_alternative<SmokeRun>(length_) ? std::move(smoke) : std::move(full);
    }

    // The rounds as a header line states them; a smoke run says its figures
    // mean nothing, so no one quotes them.
    std::string roundsText() const {
        if (std::holds_alternative<SmokeRun>(length_)) return "1 round of a smoke run, whose figures mean nothing";
        return std::to_string(rounds()) + " rounds";
    }

private:
    explicit RunArguments(std::variant<MeasuredRounds, SmokeRun> length) : length_(length) {}

    std::variant<MeasuredRounds, SmokeRun> length_;
};

}  // namespace vantoro::bench
