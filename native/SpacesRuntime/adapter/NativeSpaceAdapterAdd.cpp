#include <algorithm>

#include "native/SpacesRuntime/adapter/AdapterValidity.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/types/AXError.h"
#include "platform/mac/Accessibility.h"
#include "platform/tasks/Clock.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;
using platform::AXUIElement;

constexpr auto kPollInterval = std::chrono::milliseconds(100);
// The pauses between add-tree reads: 20 reads in all.
constexpr int kMaxPauses = 19;
constexpr size_t kPreflightReportLimit = 65536;

// Whether the display group stands for `display`.
bool showsDisplay(const AXUIElement& group, uint32_t display) {
    const auto answer = platform::Accessibility::copyAttributeValue(group, "AXDisplayID");
    if (answer.status != platform::AXError::success) throw NativeSpaceFailure::ax("AXDisplayID", answer.status);
    const auto* number = std::get_if<double>(&answer.value);
    if (!number) throw NativeSpaceFailure(Case::unsupported);
    return NativeSpaceAdapter::wholeDisplayID(*number) == display;
}

std::vector<AXUIElement> displayGroups(const AXUIElement& missionControl, uint32_t display) {
    std::vector<AXUIElement> groups;
    for (const auto& child : NativeSpaceAdapter::children(missionControl)) {
        if (NativeSpaceAdapter::identifier(child) == "mc.display" && showsDisplay(child, display)) groups.push_back(child);
    }
    return groups;
}

// The button's role and that it offers "AXPress"; missionControlPreparation(6, ...) otherwise.
void requirePressableButton(const AXUIElement& button) {
    const auto role = NativeSpaceAdapter::preparation(6, [&] {
        const auto answer = platform::Accessibility::copyAttributeValue(button, "AXRole");
        if (answer.status != platform::AXError::success) throw NativeSpaceFailure::ax("AXRole", answer.status);
        const auto* text = std::get_if<std::string>(&answer.value);
        return text ? *text : std::string();
    });
    if (role != "AXButton") throw NativeSpaceFailure::missionControlPreparation(6, -1);
    const auto actions = platform::Accessibility::copyActionNames(button);
    if (actions.status != platform::AXError::success) throw NativeSpaceFailure::missionControlPreparation(6, actions.status);
    const auto* names = std::get_if<std::vector<std::string>>(&actions.value);
    if (!names || std::find(names->begin(), names->end(), "AXPress") == names->end()) {
        throw NativeSpaceFailure::missionControlPreparation(6, -1);
    }
}

}  // namespace

std::optional<AXUIElement> NativeSpaceAdapter::unique(const AXUIElement& parent, const std::string& wanted, int64_t stage) {
    const auto kept = preparation(stage, [&] { return withIdentifier(children(parent), wanted); });
    if (kept.size() > 1) throw NativeSpaceFailure::missionControlPreparation(stage, -2);
    if (kept.empty()) return std::nullopt;
    return kept.front();
}

std::optional<std::vector<AXUIElement>> NativeSpaceAdapter::readAddTree(uint32_t display) {
    const auto root = preparation(2, [] { return missionControl(); });
    if (!root) return std::nullopt;
    const auto groups = preparation(3, [&] { return displayGroups(*root, display); });
    if (groups.size() > 1) throw NativeSpaceFailure::missionControlPreparation(4, -2);
    if (groups.empty()) return std::nullopt;
    const auto spaces = unique(groups.front(), "mc.spaces", 5);
    if (!spaces) return std::nullopt;
    const auto button = unique(*spaces, "mc.spaces.add", 6);
    if (!button) return std::nullopt;
    requirePressableButton(*button);
    return std::vector<AXUIElement>{*root, groups.front(), *spaces, *button};
}

QCoro::Task<NativeSpaceAddSelection> NativeSpaceAdapter::stableAddSelection(uint32_t display, std::function<bool()> valid,
                                                                           platform::CancellationToken cancellation) {
    AdapterValidity::require(valid, cancellation);
    auto previous = readAddTree(display);
    AdapterValidity::require(valid, cancellation);
    for (int pauses = 0;;) {
        // A cancelled pause ends the preparation with the clock's own error.
        auto pause = platform::Clock::current().pause(kPollInterval, cancellation);
        co_await pause;
        ++pauses;
        AdapterValidity::require(valid, cancellation);
        auto current = readAddTree(display);
        AdapterValidity::require(valid, cancellation);
        if (previous && current && *previous == *current) co_return NativeSpaceAddSelection{current->back()};
        previous = std::move(current);
        if (pauses == kMaxPauses) throw NativeSpaceFailure(Case::missionControlUnavailable);
    }
}

QCoro::Task<NativeSpaceAddSelection> NativeSpaceAdapter::prepareAdd(uint32_t display, std::function<bool()> valid,
                                                                   platform::CancellationToken cancellation) const {
    try {
        requireEffects();
        auto selection = stableAddSelection(display, valid, cancellation);
        co_return co_await selection;
    } catch (...) {
        leavePreflightReport(valid, cancellation);
        throw;
    }
}

void NativeSpaceAdapter::leavePreflightReport(const std::function<bool()>& valid,
                                              const platform::CancellationToken& cancellation) const {
    if (!AdapterValidity::proceeds(valid, cancellation)) return;
    try {
        const auto data = platform::JsonWriter::write(missionControlNumericReport().toJson());
        if (data.size() <= kPreflightReportLimit) writeCensus(data, "mc-preflight-");
    } catch (const std::exception&) {
        // The report only explains the failure; it never replaces it.
    }
}

void NativeSpaceAdapter::pressAdd(const NativeSpaceAddSelection& selection, const std::function<bool()>& valid,
                                  const platform::CancellationToken& cancellation) const {
    requireEffects();
    AdapterValidity::require(valid, cancellation);
    // The press may have landed even when it reports an error, so it is
    // never retried and never reported as not done.
    if (platform::Accessibility::performAction(selection.button, "AXPress") != platform::AXError::success) {
        throw NativeSpaceFailure(Case::unknown);
    }
}

}  // namespace vantoro
