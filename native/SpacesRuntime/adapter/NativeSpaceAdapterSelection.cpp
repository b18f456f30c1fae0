#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "native/SpacesRuntime/adapter/DesktopOverviewIdentity.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"
#include "native/SpacesRuntime/adapter/DesktopSelectionPlan.h"
#include "native/SpacesRuntime/adapter/DesktopSelectionPreparationDiagnostic.h"
#include "native/SpacesRuntime/adapter/DesktopSelectionState.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/adapter/NativeDesktopCensusFailure.h"
#include "native/SpacesRuntime/adapter/AdapterValidity.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/types/AXError.h"
#include "platform/mac/Accessibility.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Case = NativeSpaceFailure::Case;
using Phase = NativeFullscreenPreservationPhase;
using platform::AXUIElement;
using platform::AXValue;
using Buttons = std::vector<AXUIElement>;
using namespace std::chrono_literals;

constexpr auto kListPause = 100ms;
constexpr int kListReads = 20;
constexpr auto kStabilityPause = 300ms;
constexpr auto kPollPause = 100ms;
constexpr int kPolls = 30;
constexpr int kAgreeingPolls = 3;
constexpr auto kConfirmPause = 100ms;
constexpr int kConfirmReads = 20;
constexpr int kAgreeingConfirmations = 3;
constexpr int64_t kMaxButtons = 128;

// "AXDisplayID" names `display` only as a whole number in the unsigned 32-bit range.
bool namesDisplay(const AXValue& value, uint32_t display) {
    const auto* number = std::get_if<double>(&value);
    return number && NativeSpaceAdapter::wholeDisplayID(*number) == display;
}

// A Space button: a button, offering a press.
void requireSpaceButton(const AXUIElement& button) {
    const auto role = platform::Accessibility::copyAttributeValue(button, "AXRole");
    if (role.status != platform::AXError::success) throw NativeSpaceFailure::ax("AXRole", role.status);
    const auto* roleText = std::get_if<std::string>(&role.value);
    if (!roleText || *roleText != "AXButton") throw NativeSpaceFailure(Case::ambiguous);
    const auto actions = platform::Accessibility::copyActionNames(button);
    const auto* names = std::get_if<std::vector<std::string>>(&actions.value);
    if (actions.status != platform::AXError::success || !names ||
        std::find(names->begin(), names->end(), "AXPress") == names->end()) {
        throw NativeSpaceFailure(Case::unsupported);
    }
}

std::string descriptionOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "An unidentified error was thrown.";
    }
}

}  // namespace

// One selection: the references it reads first, the button it binds, the
// flags shared with the open's dispatch callback, and the steps in order.
class NativeSpaceAdapter::DesktopSelection {
public:
    using Request = DesktopSelectionRequest;

    DesktopSelection(const NativeSpaceAdapter& adapter, Request request) : adapter_(adapter), request_(std::move(request)) {}

    QCoro::Task<void> run() {
        if (!planned()) co_return;
        std::exception_ptr primary;
        try {
            auto select = selectPlanned();
            co_await select;
            co_return;
        } catch (...) {
            primary = std::current_exception();
        }
        auto cleanUp = cleanUpAfter(primary);
        co_await cleanUp;
    }

private:
    // --- Readings ---

    void report(Phase phase) const {
        if (request_.diagnose) request_.diagnose(phase);
    }
    // The readings of state(), list() and the admission re-proofs go quiet
    // once failure handling has begun.
    void reportWhileOn(Phase phase) const {
        if (reporting_) report(phase);
    }

    bool stillValid() const { return AdapterValidity::proceeds(request_.valid, request_.cancellation); }
    void requireValid() const {
        if (!stillValid()) throw NativeSpaceFailure(Case::cancelled);
    }

    // The Spaces of all displays, the display's current Space and every
    // Space's compatibility id.
    DesktopSelectionState state() const {
        reportWhileOn(Phase::selectorState);
        DesktopSelectionState read;
        read.spaces = adapter_.rawSpaces();
        for (const auto& space : read.spaces) read.compatibility[space.id] = adapter_.compatibility(space.id);
        read.current = adapter_.currentSpace(request_.display);
        return read;
    }
    // state(), or an empty state (which no comparison accepts) when it cannot be read.
    DesktopSelectionState stateOrEmpty() {
        try {
            return state();
        } catch (const std::exception&) {
            stateFailed_ = true;
            return {};
        }
    }

    // The windows on some Space and their Spaces, from a validated two-pass observation.
    Membership membership() const {
        auto observed = adapter_.rawObservation(request_.retaining).validated();
        std::erase_if(observed, [](const auto& entry) { return entry.second.empty(); });
        return observed;
    }

    // Whether the overview this call opened shows now; false when it opened none.
    bool shown() const { return openDispatched_ && NativeSpaceAdapter::missionControl().has_value(); }

    // The display's row of Space buttons, one per Space of the display in the
    // window server's order.
    Buttons list(int64_t spaceCount) const {
        reportWhileOn(Phase::selectorList);
        const auto overview = NativeSpaceAdapter::missionControl();
        if (!overview) throw NativeSpaceFailure(Case::missionControlUnavailable);
        const auto group = displayGroup(*overview);
        const auto spaces = NativeSpaceAdapter::exact(NativeSpaceAdapter::children(group), "mc.spaces");
        const auto row = NativeSpaceAdapter::exact(NativeSpaceAdapter::children(spaces), "mc.spaces.list");
        auto buttons = NativeSpaceAdapter::children(row);
        if (static_cast<int64_t>(buttons.size()) != spaceCount || spaceCount > kMaxButtons) {
            throw NativeSpaceFailure(Case::ambiguous);
        }
        for (auto button = buttons.begin(); button != buttons.end(); ++button) {
            requireSpaceButton(*button);
            if (std::find(buttons.begin(), button, *button) != button) throw NativeSpaceFailure(Case::ambiguous);
        }
        return buttons;
    }
    // The one "mc.display" group of the overview that shows this display.
    AXUIElement displayGroup(const AXUIElement& overview) const {
        std::vector<AXUIElement> matching;
        for (const auto& child : NativeSpaceAdapter::children(overview)) {
            if (NativeSpaceAdapter::identifier(child) != "mc.display") continue;
            const auto displayID = platform::Accessibility::copyAttributeValue(child, "AXDisplayID");
            if (displayID.status != platform::AXError::success) throw NativeSpaceFailure::ax("AXDisplayID", displayID.status);
            if (namesDisplay(displayID.value, request_.display)) matching.push_back(child);
        }
        if (matching.size() != 1) throw NativeSpaceFailure(Case::ambiguous);
        return matching.front();
    }

    // The overview admission against `reference` and the baseline membership,
    // reading the shown flag and the membership anew.
    bool admits(const DesktopSelectionState& reference, const DesktopSelectionState& observed) const {
        const bool visible = shown();
        reportWhileOn(Phase::selectorMembership);
        const auto observedMembership = membership();
        reportWhileOn(Phase::selectorOverview);
        return DesktopOverviewIdentity::admits(reference, observed, request_.display, visible, baseline_, observedMembership);
    }
    // admits(), with a failed read counting as not admitted.
    bool admitsQuietly(const DesktopSelectionState& reference, const DesktopSelectionState& observed) const {
        try {
            return admits(reference, observed);
        } catch (const std::exception&) {
            return false;
        }
    }

    [[noreturn]] static void hold(const std::string& stage, uint64_t beforeCurrent, uint64_t observedCurrent,
                                  const DesktopSelectionState& reference, const DesktopSelectionState& observed,
                                  std::optional<bool> axListStable) {
        throw DesktopSelectionPreparationDiagnostic(stage, beforeCurrent, observedCurrent, reference.spaces == observed.spaces,
                                                    DesktopSelectionIdentity::sameDescriptors(reference.spaces, observed.spaces),
                                                    reference.compatibility == observed.compatibility, axListStable);
    }

    // --- Steps ---

    // The plan from the initial state; false when the target already is current.
    bool planned() {
        adapter_.requireEffects();
        if (!request_.valid()) throw NativeSpaceFailure(Case::cancelled);
        if (NativeSpaceAdapter::missionControl()) throw NativeSpaceFailure(Case::cancelled);  // only an overview it opens
        requireValid();
        initial_ = stateOrEmpty();
        plan_.emplace(initial_, request_.target, request_.display);
        return initial_.current != request_.target;
    }

    QCoro::Task<void> selectPlanned() {
        auto open = openOverview();
        co_await open;
        auto bind = bindTargetButton();
        co_await bind;
        prearm();
        armAndRunHooks();
        pressOnce();
        auto prove = provePress();
        co_await prove;
    }

    // Reads the origin and the baseline membership, opens the overview and
    // proves it shows the same desktops.
    QCoro::Task<void> openOverview() {
        origin_ = state();
        report(Phase::selectorMembership);
        baseline_ = membership();
        if (NativeSpaceAdapter::missionControl()) throw NativeSpaceFailure(Case::cancelled);
        report(Phase::selectorOpen);
        auto open = adapter_.openMissionControl(
            request_.valid, [this] { openDispatched_ = true; }, request_.cancellation);
        const bool owned = co_await open;
        if (!owned) throw NativeSpaceFailure(Case::cancelled);

        const auto opened = state();
        const bool visible = shown();
        report(Phase::selectorMembership);
        const auto observedMembership = membership();
        report(Phase::selectorOverview);
        if (!DesktopOverviewIdentity::admits(origin_, opened, request_.display, visible, baseline_, observedMembership)) {
            hold("mission-control-open", origin_.current, opened.current, origin_, opened, std::nullopt);
        }
    }

    // Waits for the Space buttons, takes a second sample after a pause that
    // must equal the first, and binds the target's button.
    QCoro::Task<void> bindTargetButton() {
        requireValid();
        for (int read = 1;; ++read) {
            try {
                firstList_ = list(plan_->spaceCount);
                break;
            } catch (const std::exception&) {
                // The overview may still be drawing its rows.
            }
            auto pause = platform::Clock::current().pause(kListPause, request_.cancellation);
            co_await pause;
            if (read == kListReads) throw NativeSpaceFailure(Case::missionControlUnavailable);
            requireValid();
        }
        auto settle = platform::Clock::current().pause(kStabilityPause, request_.cancellation);
        co_await settle;
        secondList_ = list(plan_->spaceCount);
        if (secondList_ != firstList_) {
            const auto observed = state();
            hold("mission-control-list-stability", origin_.current, observed.current, origin_, observed, false);
        }
        chosen_ = secondList_[static_cast<size_t>(plan_->index)];
        listed_ = state();
    }

    // Proves once more, just before the hooks, that the desktops, the plan
    // and the bound button are those of the listing.
    void prearm() {
        requireValid();
        const auto prePress = stateOrEmpty();
        if (!(prePress == initial_) && !admitsQuietly(initial_, prePress)) {
            hold("post-prepare-admission", initial_.current, prePress.current, initial_, prePress, std::nullopt);
        }

        requireValid();
        prearm_ = state();
        report(Phase::selectorPrearmBinding);
        if (!(prearm_ == listed_)) hold("pre-arm-state", listed_.current, prearm_.current, listed_, prearm_, std::nullopt);

        prearmPlan_.emplace(prearm_, request_.target, request_.display);
        prearmList_ = list(prearmPlan_->spaceCount);
        report(Phase::selectorPrearmBinding);
        if (!bindsChosen(prearmList_, firstList_.size(), secondList_)) {
            hold("pre-arm-target-binding", listed_.current, listed_.current, listed_, prearm_, false);
        }

        const bool visible = shown();
        report(Phase::selectorMembership);
        const auto observedMembership = membership();
        report(Phase::selectorOverview);
        const DesktopSelectionState overview{prearm_.spaces, listed_.current, prearm_.compatibility};
        if (!DesktopOverviewIdentity::admits(origin_, overview, request_.display, visible, baseline_, observedMembership)) {
            throw NativeSpaceFailure(Case::identityChanged);
        }
    }
    // `buttons` has `length` elements, equals `reference` and still holds the
    // chosen button at the planned position.
    bool bindsChosen(const Buttons& buttons, size_t length, const Buttons& reference) const {
        return buttons.size() == length && buttons == reference &&
               buttons[static_cast<size_t>(prearmPlan_->index)] == *chosen_;
    }

    // From here on the callers' records exist and nothing is cleaned up.
    void armAndRunHooks() {
        armed_ = true;
        report(Phase::selectorArmBoundary);
        if (request_.beforePressOrigin) request_.beforePressOrigin(origin_.current);
        if (request_.beforePress) request_.beforePress();
    }

    // The final re-proof and the one press; `unknown` when either fails.
    void pressOnce() {
        if (!finalProofHolds()) throw NativeSpaceFailure(Case::unknown);
        if (platform::Accessibility::performAction(*chosen_, "AXPress") != platform::AXError::success) {
            throw NativeSpaceFailure(Case::unknown);
        }
    }
    bool finalProofHolds() {
        try {
            if (!stillValid() || stateFailed_) return false;
            const auto reread = state();
            const DesktopSelectionState expected{prearm_.spaces, listed_.current, prearm_.compatibility};
            if (!(reread == expected) || !admits(origin_, reread)) return false;
            const auto buttons = list(prearmPlan_->spaceCount);
            return stillValid() && bindsChosen(buttons, prearmList_.size(), prearmList_);
        } catch (const std::exception&) {
            return false;
        }
    }

    // Polls until the overview has closed and three polls in a row agree on
    // the target as current with the same Spaces.
    QCoro::Task<void> provePress() {
        int agreeing = 0;
        std::vector<Space> agreedSpaces;
        for (int poll = 0; poll < kPolls; ++poll) {
            auto pause = platform::Clock::current().pause(kPollPause, request_.cancellation);
            co_await pause;
            requireValid();
            const auto observed = unchangedDesktops();
            if (overviewStillShown()) {
                const bool expected = observed.current == initial_.current || observed.current == request_.target;
                if (!expected && !admitsQuietly(initial_, observed)) throw NativeSpaceFailure(Case::unknown);
                agreeing = 0;
                continue;
            }
            if (observed.current == initial_.current) {
                agreeing = 0;
                continue;
            }
            if (observed.current != request_.target) throw NativeSpaceFailure(Case::unknown);
            agreeing = agreeing > 0 && observed.spaces == agreedSpaces ? agreeing + 1 : 1;
            agreedSpaces = observed.spaces;
            if (agreeing == kAgreeingPolls) co_return;
        }
        throw NativeSpaceFailure(Case::unknown);
    }
    // A state with the initial Space descriptors and compatibility ids;
    // `identityChanged` otherwise or when it cannot be read.
    DesktopSelectionState unchangedDesktops() const {
        std::optional<DesktopSelectionState> observed;
        try {
            observed = state();
        } catch (const std::exception&) {
        }
        if (!observed || !DesktopSelectionIdentity::sameDescriptors(initial_.spaces, observed->spaces) ||
            observed->compatibility != initial_.compatibility) {
            throw NativeSpaceFailure(Case::identityChanged);
        }
        return *observed;
    }
    // A failed read counts as shown.
    static bool overviewStillShown() {
        try {
            return NativeSpaceAdapter::missionControl().has_value();
        } catch (const std::exception&) {
            return true;
        }
    }

    // --- Failure handling ---

    // Closes the overview this call opened while it still shows the origin
    // desktop, proves it closed and rethrows `primary`; a cleanup that cannot
    // be proven becomes a NativeDesktopCensusFailure.
    QCoro::Task<void> cleanUpAfter(std::exception_ptr primary) {
        reporting_ = false;
        if (armed_ || !stillValid() || !openDispatched_) std::rethrow_exception(primary);
        std::exception_ptr cleanupError;
        try {
            auto closeAndConfirm = closeOwnedOverview();
            co_await closeAndConfirm;
        } catch (...) {
            cleanupError = std::current_exception();
        }
        if (!cleanupError) std::rethrow_exception(primary);
        throw NativeDesktopCensusFailure(descriptionOf(primary), descriptionOf(cleanupError), origin_.current,
                                         adapter_.currentSpace(request_.display), false);
    }
    // Leaves an overview that no longer shows the origin desktop alone.
    QCoro::Task<void> closeOwnedOverview() {
        const auto observed = state();
        const bool visible = shown();
        const auto observedMembership = membership();
        if (!visible ||
            !DesktopOverviewIdentity::admits(origin_, observed, request_.display, visible, baseline_, observedMembership)) {
            co_return;
        }
        auto close = adapter_.closeMissionControlIfOwned(request_.valid);
        co_await close;
        int agreeing = 0;
        for (int read = 0; read < kConfirmReads; ++read) {
            if (read > 0) {
                auto pause = platform::Clock::current().pause(kConfirmPause, request_.cancellation);
                co_await pause;
            }
            requireValid();
            agreeing = originRestored() ? agreeing + 1 : 0;
            if (agreeing == kAgreeingConfirmations) co_return;
        }
        throw JournalError(JournalError::Case::unresolved);
    }
    bool originRestored() const { return !NativeSpaceAdapter::missionControl() && state() == origin_ && membership() == baseline_; }

    const NativeSpaceAdapter& adapter_;
    Request request_;

    bool reporting_ = true;
    bool openDispatched_ = false;
    bool armed_ = false;
    bool stateFailed_ = false;

    DesktopSelectionState initial_;
    std::optional<DesktopSelectionPlan> plan_;
    DesktopSelectionState origin_;
    Membership baseline_;
    Buttons firstList_;
    Buttons secondList_;
    std::optional<AXUIElement> chosen_;
    DesktopSelectionState listed_;
    DesktopSelectionState prearm_;
    std::optional<DesktopSelectionPlan> prearmPlan_;
    Buttons prearmList_;
};

QCoro::Task<void> NativeSpaceAdapter::selectExistingDesktop(DesktopSelectionRequest request) const {
    DesktopSelection selection(*this, std::move(request));
    auto run = selection.run();
    co_await run;
}

}  // namespace vantoro
