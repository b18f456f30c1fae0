#include "native/App/layout/WindowLayoutController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "native/App/layout/NativeLayoutWindows.h"
#include "native/App/layout/WindowLayoutPlan.h"
#include "native/bridge/VTCurrentSpace.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

constexpr auto kPause = std::chrono::milliseconds(100);
constexpr double kLeastGrowth = 1.001;
constexpr double kMostGrowth = 1.5;

}  // namespace

WindowLayoutController::Sources WindowLayoutController::Sources::native() {
    Sources sources;
    sources.visible = NativeLayoutWindows::visible;
    sources.bounds = NativeLayoutWindows::visibleBounds;
    sources.identifiers = NativeLayoutWindows::identifiers;
    sources.focused = NativeLayoutWindows::focusedIdentifier;
    sources.space = VTCurrentSpace;
    sources.now = [] { return platform::Clock::current().uptimeSeconds(); };
    sources.pause = [](platform::CancellationToken token) { return platform::Clock::current().pause(kPause, token); };
    return sources;
}

WindowLayoutController::WindowLayoutController(Sources sources) : sources_(std::move(sources)) {}

uint64_t WindowLayoutController::beginArrangement() {
    arrangementYielded_ = false;
    return interaction_;
}

void WindowLayoutController::noteUserInteraction() {
    ++interaction_;
    for (auto& saved : windows_) saved.correctionUntil = 0;
}

bool WindowLayoutController::synchronizeSpace(uint32_t display) {
    const uint64_t space = sources_.space(display);
    if (space == 0) {
        spaceUnavailable_ = true;
        arranged_ = 0;
        limited_ = true;
        return false;
    }
    if (spaceUnavailable_) return false;
    if (!activeSpace_) {
        activeSpace_ = space;
        return false;
    }
    if (space == *activeSpace_) return false;
    groups_[*activeSpace_] = Group{pages_, page_};
    activeSpace_ = space;
    const auto stored = groups_.find(space);
    pages_ = stored == groups_.end() ? std::vector<std::vector<std::string>>{} : stored->second.pages;
    page_ = stored == groups_.end() ? 0 : stored->second.page;
    observed_.clear();
    observedFrames_.clear();
    observedFullscreen_.clear();
    observedBounds_.reset();
    arranged_ = 0;
    limited_ = false;
    return true;
}

WindowLayoutController::Observation WindowLayoutController::observation(uint32_t display,
                                                                        const std::set<std::string>& ids) const {
    Observation result;
    for (const auto& saved : windows_) {
        if (!ids.contains(saved.window.id)) continue;
        if (const auto frame = saved.window.frame()) result.frames.emplace(saved.window.id, *frame);
        if (saved.window.fullScreen() == true) result.fullscreen.insert(saved.window.id);
    }
    result.bounds = sources_.bounds(display);
    return result;
}

void WindowLayoutController::recordObservation(uint32_t display) {
    observed_ = sources_.identifiers(display);
    auto look = observation(display, observed_);
    observedFrames_ = std::move(look.frames);
    observedFullscreen_ = std::move(look.fullscreen);
    observedBounds_ = look.bounds;
}

// A hidden page's window, minimized by the controller on this Space, stays in
// the layout although the window list no longer shows it.
std::set<std::string> WindowLayoutController::currentMembers(const std::set<std::string>& visibleIDs) const {
    std::set<std::string> members;
    for (const auto& saved : windows_) {
        const bool hiddenByUs =
            activeSpace_ && saved.managedSpace == activeSpace_ && saved.minimizedByUs && saved.window.minimized() == true;
        if (visibleIDs.contains(saved.window.id) || hiddenByUs) members.insert(saved.window.id);
    }
    return members;
}

void WindowLayoutController::pruneCurrentPages(const std::set<std::string>& members) {
    for (auto& page : pages_) std::erase_if(page, [&](const std::string& id) { return !members.contains(id); });
    std::erase_if(pages_, [](const auto& page) { return page.empty(); });
    page_ = pages_.empty() ? 0 : std::min(page_, pages_.size() - 1);
}

std::optional<double> WindowLayoutController::ownedSingleWindowGrowth(uint32_t display) const {
    if (!limited_ || nativeFullscreen_ || spaceUnavailable_) return std::nullopt;
    if (!hasCurrentPage() || pages_[page_].size() != 1) return std::nullopt;
    const Saved* saved = record(pages_[page_].front());
    if (!saved || saved->interaction != interaction_ || !saved->applied) return std::nullopt;
    const auto frame = saved->window.frame();
    if (!frame || !WindowLayoutPlan::same(*frame, *saved->applied)) return std::nullopt;
    if (saved->window.fullScreen() == true) return std::nullopt;
    const platform::Rect area = sources_.bounds(display);
    if (!(area.width > 0) || !(area.height > 0) || !std::isfinite(frame->width) || !std::isfinite(frame->height)) {
        return std::nullopt;
    }
    const double ratio = std::max(frame->width / area.width, frame->height / area.height);
    if (ratio > kLeastGrowth && ratio <= kMostGrowth) return ratio;
    return std::nullopt;
}

bool WindowLayoutController::selectPage(size_t index) {
    if (index >= pages_.size()) return false;
    page_ = index;
    return true;
}

void WindowLayoutController::keepOnScreen(const LayoutWindow& window, const platform::Rect& area) {
    const auto frame = window.frame();
    if (!frame) return;
    const double right = (frame->x + frame->width) - (area.x + area.width);
    const double bottom = (frame->y + frame->height) - (area.y + area.height);
    if (!(right > 1) && !(bottom > 1)) return;
    const double x = std::max(right >= 0 ? frame->x - right : frame->x, area.x);
    const double y = std::max(bottom >= 0 ? frame->y - bottom : frame->y, area.y);
    window.setFrame(platform::Rect{x, y, frame->width, frame->height});
}

const WindowLayoutController::Saved* WindowLayoutController::record(const std::string& id) const {
    const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const Saved& s) { return s.window.id == id; });
    return found == windows_.end() ? nullptr : &*found;
}

WindowLayoutController::Saved* WindowLayoutController::record(const std::string& id) {
    return const_cast<Saved*>(std::as_const(*this).record(id));
}

bool WindowLayoutController::saveOriginal(const LayoutWindow& window) {
    const auto frame = window.frame();
    if (!frame) return false;
    Saved saved;
    saved.window = window;
    saved.original = *frame;
    windows_.push_back(std::move(saved));
    return true;
}

// The first new window completes a page of one; the others follow in pairs.
void WindowLayoutController::addToPages(const std::vector<std::string>& fresh) {
    auto rest = fresh.begin();
    if (hasCurrentPage() && pages_[page_].size() == 1 && rest != fresh.end()) pages_[page_].push_back(*rest++);
    for (auto& page : WindowLayoutPlan::pages({rest, fresh.end()})) pages_.push_back(std::move(page));
}

std::set<std::string> WindowLayoutController::currentPageIds() const {
    if (!hasCurrentPage()) return {};
    return {pages_[page_].begin(), pages_[page_].end()};
}

void WindowLayoutController::yieldToUser(uint32_t display) {
    limited_ = true;
    arrangementYielded_ = true;
    recordObservation(display);
}

}  // namespace vantoro
