#include "native/App/layout/WindowLayoutPlan.h"

#include <cmath>

namespace vantoro::WindowLayoutPlan {
namespace {

bool close(double a, double b) { return std::fabs(a - b) < kTolerance; }

}  // namespace

std::vector<std::vector<std::string>> pages(const std::vector<std::string>& ids) {
    std::vector<std::vector<std::string>> result;
    for (size_t index = 0; index < ids.size(); index += 2) {
        std::vector<std::string> page{ids[index]};
        if (index + 1 < ids.size()) page.push_back(ids[index + 1]);
        result.push_back(std::move(page));
    }
    return result;
}

std::vector<platform::Rect> frames(int count, const platform::Rect& area) {
    if (count <= 0 || !(area.width > 0) || !(area.height > 0)) return {};
    if (count == 1) return {area};
    if (area.height >= area.width) {
        const double half = (area.height - kGap) / 2;
        return {{area.x, area.y, area.width, half}, {area.x, area.y + half + kGap, area.width, half}};
    }
    const double half = (area.width - kGap) / 2;
    return {{area.x, area.y, half, area.height}, {area.x + half + kGap, area.y, half, area.height}};
}

bool same(const platform::Rect& a, const platform::Rect& b) {
    return close(a.x, b.x) && close(a.y, b.y) && close(a.width, b.width) && close(a.height, b.height);
}

bool same(const std::vector<platform::Rect>& a, const std::vector<platform::Rect>& b) {
    if (a.size() != b.size()) return false;
    for (size_t index = 0; index < a.size(); ++index) {
        if (!same(a[index], b[index])) return false;
    }
    return true;
}

}  // namespace vantoro::WindowLayoutPlan
