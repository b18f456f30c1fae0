#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace vantoro::bench {

// The median of a set of measurements and how widely they scatter around it:
// the quartiles and the extremes.
struct Spread {
    double median = 0;
    double lowerQuartile = 0;
    double upperQuartile = 0;
    double minimum = 0;
    double maximum = 0;

    static Spread of(std::vector<double> values) {
        if (values.empty()) throw std::invalid_argument("no measurements");
        std::sort(values.begin(), values.end());
        return Spread{quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75), values.front(), values.back()};
    }

    // The value `fraction` of the way up the sorted measurements (0.95: the 95th percentile).
    static double percentile(std::vector<double> values, double fraction) {
        if (values.empty()) throw std::invalid_argument("no measurements");
        std::sort(values.begin(), values.end());
        return quantile(values, fraction);
    }

    // The interquartile range as a fraction of the median.
    double relativeSpread() const { return median == 0 ? 0 : (upperQuartile - lowerQuartile) / median; }

private:
    // Linear interpolation between the two nearest ranks of sorted values.
    static double quantile(const std::vector<double>& sorted, double fraction) {
        const double position = fraction * double(sorted.size() - 1);
        const auto below = static_cast<size_t>(position);
        const size_t above = std::min(below + 1, sorted.size() - 1);
        return sorted[below] + (sorted[above] - sorted[below]) * (position - double(below));
    }
};

}  // namespace vantoro::bench
