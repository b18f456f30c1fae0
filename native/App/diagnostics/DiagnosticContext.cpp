#include "native/App/diagnostics/DiagnosticContext.h"

#include <algorithm>
#include <cmath>

namespace vantoro {
namespace {

constexpr size_t kMaxWindows = 2;
constexpr int64_t kSizeLimit = 32'768;

bool sized(int64_t value) { return value >= 0 && value <= kSizeLimit; }

}  // namespace

bool DiagnosticContext::finite() const {
    const int64_t sizes[] = {displayWidth,         displayHeight,   currentDisplayWidth,
                             currentDisplayHeight, configuredWidth, configuredHeight};
    return std::isfinite(sampledAt) && windows.size() <= kMaxWindows && std::all_of(std::begin(sizes), std::end(sizes), sized) &&
           std::all_of(windows.begin(), windows.end(), [](const DiagnosticWindow& window) { return window.finite(); });
}

platform::JsonFields::OrderedJson DiagnosticContext::toJson() const { return platform::JsonRecord::write(*this); }

DiagnosticContext DiagnosticContext::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<DiagnosticContext>(json);
}

}  // namespace vantoro
