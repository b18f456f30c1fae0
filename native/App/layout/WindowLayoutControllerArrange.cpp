// The arrangement of the current page.
#include <algorithm>
#include <cmath>

#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"

namespace vantoro {
namespace {

bool sameSize(const platform::Rect& a, const platform::Rect& b) {
    return std::fabs(a.width - b.width) < WindowLayoutPlan::kTolerance &&
           std::fabs(a.height - b.height) < WindowLayoutPlan::kTolerance;
}

// Removes `ids` from a Space's pages, dropping pages left empty.
void removeFrom(std::vector<std::vector<std::string>>& pages, size_t& page, const std::vector<std::string>& ids) {
    const std::set<std::string> leaving(ids.begin(), ids.end());
    for (auto& each : pages) std::erase_if(each, [&](const std::string& id) { return leaving.contains(id); });
    std::erase_if(pages, [](const auto& each) { return each.empty(); });
    page = pages.empty() ? 0 : std::min(page, pages.size() - 1);
}

}  // namespace

QCoro::Task<void> WindowLayoutController::arrange(uint32_t display, StillValid stillValid,
                                                  std::optional<uint64_t> interactionEpoch,
                                                  std::optional<std::string> preferredWindow, platform::CancellationToken token) {
    synchronizeSpace(display);
    if (spaceUnavailable_) co_return;
    Step step{display, sources_.space(display), interactionEpoch.value_or(interaction_), std::move(stillValid), token};
    try {
        co_await arrangePass(std::move(step), std::move(preferredWindow));
    } catch (const LocalInputSeen&) {
        yieldToUser(display);
    }
}

// A failed validity test cancels; local input seen makes the arrangement yield.
void WindowLayoutController::requireValid(const Step& step) const {
    if (restoring_ || step.token.isCancelled() || !step.stillValid()) throw platform::CancellationError();
    if (step.startSpace != 0 && sources_.space(step.display) != step.startSpace) throw platform::CancellationError();
    requireNoInput(step);
}

void WindowLayoutController::requireNoInput(const Step& step) const {
    if (step.epoch != interaction_) throw LocalInputSeen{};
}

QCoro::Task<void> WindowLayoutController::arrangePass(Step step, std::optional<std::string> preferredWindow) {
    requireValid(step);
    const auto visible = sources_.visible(step.display);
    if (std::any_of(visible.begin(), visible.end(), [](const LayoutWindow& w) { return w.fullScreen() == true; })) {
        nativeFullscreen_ = true;
        arranged_ = 0;
        co_return;
    }
    nativeFullscreen_ = false;

    std::set<std::string> visibleIDs;
    for (const auto& window : visible) visibleIDs.insert(window.id);
    foldInNewWindows(visible);
    Plan plan;
    plan.members = currentMembers(visibleIDs);
    std::set<std::string> kept;
    for (const auto& saved : windows_) {
        if (!saved.window.frame()) continue;
        plan.readable.insert(saved.window.id);
        if (plan.members.contains(saved.window.id)) kept.insert(saved.window.id);
    }
    pruneCurrentPages(kept);
    if (preferredWindow) preferWindow(*preferredWindow, visibleIDs);

    arranged_ = 0;
    limited_ = false;
    if (pages_.empty()) co_return;
    plan.page = pages_[page_];
    for (const auto& page : pages_) plan.paged.insert(page.begin(), page.end());
    plan.frames = WindowLayoutPlan::frames(static_cast<int>(plan.page.size()), sources_.bounds(step.display));

    co_await place(step, plan);
    const auto reads = co_await settle(step, plan);
    if (reads) co_await correctOrigins(step, plan, *reads);
    recordPlaced(step, plan);

    requireValid(step);
    if (limited_ && pages_[page_].size() == 2) {
        const auto pair = pages_[page_];
        pages_[page_] = {pair[0]};
        pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(page_) + 1, std::vector<std::string>{pair[1]});
        co_await arrange(step.display, step.stillValid, step.epoch, preferredWindow, step.token);
        co_return;
    }
    raisePage(step, plan);
    recordObservation(step.display);
}

// Saved windows the pages do not hold yet join them; they leave the pages of
// every other Space.
void WindowLayoutController::foldInNewWindows(const std::vector<LayoutWindow>& visible) {
    std::set<std::string> paged;
    for (const auto& page : pages_) paged.insert(page.begin(), page.end());
    std::vector<std::string> fresh;
    for (const auto& window : visible) {
        if (record(window.id) && !paged.contains(window.id)) fresh.push_back(window.id);
    }
    for (auto& [space, group] : groups_) {
        if (!activeSpace_ || space != *activeSpace_) removeFrom(group.pages, group.page, fresh);
    }
    addToPages(fresh);
}

void WindowLayoutController::preferWindow(const std::string& id, const std::set<std::string>& visibleIDs) {
    if (!visibleIDs.contains(id)) return;
    for (size_t index = 0; index < pages_.size(); ++index) {
        auto& page = pages_[index];
        const auto found = std::find(page.begin(), page.end(), id);
        if (found == page.end()) continue;
        page_ = index;
        page.erase(found);
        page.insert(page.begin(), id);
        return;
    }
}

// The first pass over the saved windows, in their stored order.
QCoro::Task<void> WindowLayoutController::place(const Step& step, const Plan& plan) {
    for (size_t index = 0; index < windows_.size(); ++index) {
        requireValid(step);
        Saved& saved = windows_[index];
        const std::string& id = saved.window.id;
        if (!plan.readable.contains(id) || !plan.paged.contains(id) || !plan.members.contains(id)) continue;
        saved.managedSpace = activeSpace_;
        const auto slot = std::find(plan.page.begin(), plan.page.end(), id);
        if (slot == plan.page.end()) {
            co_await minimizeOtherPage(step, index);
            continue;
        }
        if (!co_await bringBack(step, index)) continue;
        const platform::Rect& target = plan.frames[static_cast<size_t>(slot - plan.page.begin())];
        requireNoInput(step);
        Saved& placed = windows_[index];
        placed.target = target;
        placed.requested = target;
        placed.correctionUntil = 0;
        placed.corrections = 0;
        placed.interaction = interaction_;
        placed.window.setFrame(target);
        requireNoInput(step);
        placed.applied = placed.window.frame();
    }
}

QCoro::Task<void> WindowLayoutController::minimizeOtherPage(const Step& step, size_t index) {
    const LayoutWindow window = windows_[index].window;
    if (window.minimized() != false) co_return;
    if (!window.setMinimized(true)) {
        limited_ = true;
        co_return;
    }
    windows_[index].minimizedByUs = true;
    requireNoInput(step);
    for (int polls = 0; window.minimized() != true && polls < kWaitPolls; ++polls) {
        co_await sources_.pause(step.token);
        requireValid(step);
    }
    if (window.minimized() != true) limited_ = true;
}

// Unminimizes a window of the current page that the controller minimized;
// false when it stays minimized and cannot be placed.
QCoro::Task<bool> WindowLayoutController::bringBack(const Step& step, size_t index) {
    const LayoutWindow window = windows_[index].window;
    if (!windows_[index].minimizedByUs) co_return true;
    if (window.minimized() == true) {
        window.setMinimized(false);
        requireNoInput(step);
        for (int polls = 0; window.minimized() != false && polls < kWaitPolls; ++polls) {
            co_await sources_.pause(step.token);
            requireValid(step);
        }
    }
    const bool stillMinimized = window.minimized() == true;
    windows_[index].minimizedByUs = stillMinimized;
    if (stillMinimized) limited_ = true;
    co_return !stillMinimized;
}

// Re-reads the page until its frames agree four times in a row; the last
// reads when they are steady (on the plan or off it), nothing when they kept
// changing.
QCoro::Task<std::optional<std::vector<platform::Rect>>> WindowLayoutController::settle(const Step& step, const Plan& plan) {
    std::optional<std::vector<platform::Rect>> previous;
    int agreement = 0;
    co_await sources_.pause(step.token);
    for (int reads = 1;; ++reads) {
        requireValid(step);
        auto current = currentFrames(plan.page);
        agreement = previous && WindowLayoutPlan::same(current, *previous) ? agreement + 1 : 0;
        const bool steady = agreement >= kAgreement;
        if (steady && current.size() == plan.frames.size() && WindowLayoutPlan::same(current, plan.frames)) co_return current;
        if (reads >= kWaitPolls) co_return steady ? std::optional(std::move(current)) : std::nullopt;
        previous = std::move(current);
        co_await sources_.pause(step.token);
    }
}

std::vector<platform::Rect> WindowLayoutController::currentFrames(const std::vector<std::string>& page) const {
    std::vector<platform::Rect> frames;
    for (const auto& id : page) {
        const Saved* saved = record(id);
        if (!saved) continue;
        if (const auto frame = saved->window.frame()) frames.push_back(*frame);
    }
    return frames;
}

// A window that settled at its planned size but elsewhere is moved without
// resizing, which apps that refuse a combined write accept.
QCoro::Task<void> WindowLayoutController::correctOrigins(const Step& step, const Plan& plan,
                                                         const std::vector<platform::Rect>& reads) {
    if (reads.size() != plan.page.size()) co_return;
    for (size_t slot = 0; slot < plan.page.size(); ++slot) {
        requireValid(step);
        const std::string& id = plan.page[slot];
        Saved* saved = record(id);
        if (!plan.members.contains(id) || !saved || !saved->window.setOrigin) continue;
        const platform::Rect& target = plan.frames[slot];
        const auto frame = saved->window.frame();
        if (!frame || !WindowLayoutPlan::same(*frame, reads[slot]) || WindowLayoutPlan::same(*frame, target) ||
            !sameSize(*frame, target)) {
            continue;
        }
        saved->requested = target;
        const LayoutWindow window = saved->window;
        if (!window.setOrigin(platform::Point{target.x, target.y})) continue;
        requireNoInput(step);
        int agreeing = 0;
        for (int polls = 0; agreeing < kAgreement && polls < kOriginPolls; ++polls) {
            co_await sources_.pause(step.token);
            requireValid(step);
            const auto moved = window.frame();
            agreeing = moved && WindowLayoutPlan::same(*moved, target) ? agreeing + 1 : 0;
        }
    }
}

void WindowLayoutController::recordPlaced(const Step& step, const Plan& plan) {
    for (size_t slot = 0; slot < plan.page.size(); ++slot) {
        requireValid(step);
        const std::string& id = plan.page[slot];
        Saved* saved = record(id);
        if (!plan.members.contains(id) || !saved) continue;
        const auto frame = saved->window.frame();
        if (!frame) continue;
        saved->applied = frame;
        saved->requested.reset();
        ++arranged_;
        saved->correctionUntil = sources_.now() + kCorrectionWindow;
        if (!WindowLayoutPlan::same(*frame, plan.frames[slot])) limited_ = true;
    }
}

// Raised last first, so the page's first window ends in front.
void WindowLayoutController::raisePage(const Step& step, const Plan& plan) {
    for (auto id = plan.page.rbegin(); id != plan.page.rend(); ++id) {
        const Saved* saved = record(*id);
        if (!plan.members.contains(*id) || !saved) continue;
        requireValid(step);
        saved->window.raise();
        requireValid(step);
    }
}

}  // namespace vantoro
