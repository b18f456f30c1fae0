#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/Sample.h"
#include "bench/support/Spread.h"

namespace vantoro::bench {

// One of the things compared: a name and one timed run of its work.
struct Contender {
    std::string name;
    std::function<Sample()> run;
};

// How a ratio reads: the time one contender takes over the other's (below 1
// is faster), or its speed over the other's (above 1 is faster).
enum class RatioOf { time, speed };

// Runs contenders that do the same work in interleaved rounds, so that a
// busy machine's slow spell lands on all of them alike: every round runs
// each contender once, starting one further along the list each round, after
// one unrecorded warm-up round. Reports medians with their spread, never a
// best run, and ratios both of the medians and paired within each round.
class InterleavedRounds {
public:
    static InterleavedRounds run(std::vector<Contender> contenders, int rounds) {
        InterleavedRounds result;
        for (const auto& contender : contenders) result.order_.push_back(contender.name);
        for (int round = -1; round < rounds; ++round) {
            for (size_t step = 0; step < contenders.size(); ++step) {
                const auto& contender = contenders[(size_t(round + 1) + step) % contenders.size()];
                const Sample sample = contender.run();
                if (round >= 0) result.samples_[contender.name].push_back(sample);
            }
        }
        return result;
    }

    const std::vector<Sample>& samples(const std::string& name) const {
        const auto found = samples_.find(name);
        if (found == samples_.end()) throw std::invalid_argument("no contender " + name);
        return found->second;
    }

    Spread wall(const std::string& name) const { return spreadOf(name, &Sample::wallSeconds); }
    Spread cpu(const std::string& name) const { return spreadOf(name, &Sample::cpuSeconds); }

    // One row per contender: milliseconds per unit of work (median, quartiles,
    // extremes), units per second at the median, and CPU milliseconds per unit.
    void printTable(double unitsPerRun, const char* unit) const {
        std::printf("  %-34s %10s %21s %21s %10s %11s\n", "", "median ms", "quartiles ms", "min..max ms",
                    (std::string(unit) + "/s").c_str(), "CPU ms");
        for (const auto& name : order_) {
            const Spread time = wall(name);
            const double scale = 1000 / unitsPerRun;
            std::printf("  %-34s %10.3f %10.3f..%-10.3f %10.3f..%-10.3f %10.1f %11.3f  (per %s, IQR %.0f%%)\n",
                        name.c_str(), time.median * scale, time.lowerQuartile * scale, time.upperQuartile * scale,
                        time.minimum * scale, time.maximum * scale, unitsPerRun / time.median,
                        cpu(name).median * scale, unit, 100 * time.relativeSpread());
        }
    }

    // `subject` against `reference`: the ratio of the medians, and the median
    // and quartiles of the ratios within each round.
    double printRatio(const std::string& subject, const std::string& reference, RatioOf kind) const {
        const auto& mine = samples(subject);
        const auto& theirs = samples(reference);
        std::vector<double> paired;
        for (size_t round = 0; round < mine.size(); ++round) {
            paired.push_back(ratio(mine[round].wallSeconds, theirs[round].wallSeconds, kind));
        }
        const Spread rounds = Spread::of(paired);
        const double ofMedians = ratio(wall(subject).median, wall(reference).median, kind);
        std::printf("  ratio %s: %s / %s = %.3fx (medians); per round %.3fx, quartiles %.3f..%.3f, extremes %.3f..%.3f\n",
                    kind == RatioOf::time ? "of time" : "of speed", subject.c_str(), reference.c_str(), ofMedians,
                    rounds.median, rounds.lowerQuartile, rounds.upperQuartile, rounds.minimum, rounds.maximum);
        return ofMedians;
    }

private:
    Spread spreadOf(const std::string& name, double Sample::*field) const {
        std::vector<double> values;
        for (const auto& sample : samples(name)) values.push_back(sample.*field);
        return Spread::of(values);
    }

    static double ratio(double subjectSeconds, double referenceSeconds, RatioOf kind) {
        return kind == RatioOf::time ? subjectSeconds / referenceSeconds : referenceSeconds / subjectSeconds;
    }

    std::vector<std::string> order_;
    std::map<std::string, std::vector<Sample>> samples_;
};

}  // namespace vantoro::bench
