#include <unistd.h>

#include <algorithm>

#include "native/SpacesRuntime/adapter/AdapterReadValues.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/adapter/NativeSpaceCensusAX.h"
#include "native/SpacesRuntime/adapter/NativeSpaceCensusFailure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/Accessibility.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/DisplayServices.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/mac/RunningApplication.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

using nlohmann::json;
using Case = NativeSpaceFailure::Case;
using AdapterReadValues::fail;
using AdapterReadValues::kMaximumWindowSpaces;
using AdapterReadValues::textOf;
using platform::AXUIElement;
using platform::AXValue;

constexpr double kSnapshotSeconds = 3.0;
constexpr double kMessagingTimeout = 0.15;
constexpr size_t kMaximumListed = 512;
constexpr size_t kMaximumAXWindows = 64;
constexpr size_t kMaximumAXElements = 128;
constexpr size_t kMaximumMembership = 512;
constexpr size_t kHeldEvidenceWindows = 8;
constexpr size_t kMinimumWidth = 160;
constexpr size_t kMinimumHeight = 120;

// A row of the window list that the census lists: layer 0, another process,
// larger than 160 x 120 points.
struct ListedRow {
    uint32_t number;
    int32_t pid;
};

std::optional<ListedRow> listedRow(const json& row, int32_t ownPid) {
    const auto layer = platform::WindowInfo::layer(row);
    if (!layer || *layer != 0) return std::nullopt;
    const auto number = platform::WindowInfo::number(row);
    if (!number) return std::nullopt;
    const auto pid = platform::WindowInfo::ownerPid(row);
    if (!pid || *pid == ownPid) return std::nullopt;
    const auto bounds = platform::WindowInfo::bounds(row);
    if (!bounds || !(bounds->width > kMinimumWidth) || !(bounds->height > kMinimumHeight)) return std::nullopt;
    return ListedRow{*number, *pid};
}

std::string idList(const std::vector<uint64_t>& ids) {
    std::string text = "[";
    for (size_t index = 0; index < ids.size(); ++index) text += (index ? ", " : "") + std::to_string(ids[index]);
    return text + "]";
}

std::string visibility(const std::optional<bool>& onscreen) {
    if (!onscreen) return "unknown";
    return *onscreen ? "true" : "false";
}

std::vector<uint64_t> ascending(const std::set<uint32_t>& numbers) { return std::vector<uint64_t>(numbers.begin(), numbers.end()); }

}  // namespace

// One snapshot: the list pass over the window list, then one pass per
// regular app through accessibility. It fills the adapter's census state as
// it goes and leaves the adapter's bindings, actionable sets and admission
// observation alone until the new observation has validated.
class NativeSpaceAdapter::SnapshotPass {
public:
    explicit SnapshotPass(NativeSpaceAdapter& adapter)
        : adapter_(adapter), deadline_(platform::Clock::current().uptimeSeconds() + kSnapshotSeconds) {}

    Snapshot run() {
        spaces_ = adapter_.rawSpaces();
        const json rows = windowList(platform::WindowServer::kListAll);
        firstOnscreen_ = adapter_.onscreenCensus();
        for (const auto& space : spaces_) {
            allIds_.insert(space.id);
            if (space.ordinary) ordinary_.insert(space.id);
        }
        listWindows(rows);
        std::set<int32_t> pids;
        for (const auto& owner : owners_) pids.insert(owner.second);
        for (int32_t pid : pids) readApp(pid);
        if (membership_.size() > kMaximumMembership) fail(Case::capacity);
        writeBaseline();
        const auto secondOnscreen = adapter_.onscreenCensus();
        if (secondOnscreen != firstOnscreen_) {
            adapter_.censusIdentity(5, std::nullopt, std::nullopt, ascending(firstOnscreen_), ascending(secondOnscreen),
                                    static_cast<int64_t>(secondOnscreen.size()));
        }
        return commit();
    }

private:
    // What one app's pass knows.
    struct App {
        int32_t pid = 0;
        uint64_t epoch = 0;
        std::vector<NativeSpaceCensusEntry> candidates;
        std::set<uint32_t> candidateIds;
        std::set<uint32_t> matched;
        std::vector<NativeSpaceCensusAX> rows;
    };

    void checkDeadline() const {
        if (platform::Clock::current().uptimeSeconds() >= deadline_) fail(Case::censusTimedOut);
    }

    Window windowOf(uint32_t id, const App& app) const { return Window{id, app.pid, app.epoch}; }

    void classify(const Window& window, int64_t code) {
        adapter_.censusClassified_.insert(window);
        adapter_.censusClassifications_[window] = code;
    }

    // Space ids of a window as the window server reads them now.
    std::optional<std::vector<uint64_t>> spacesOf(uint32_t window) const { return VTNativeSpaceBridge::membership(window); }

    bool within(const std::set<uint64_t>& ids) const {
        return std::includes(allIds_.begin(), allIds_.end(), ids.begin(), ids.end());
    }

    void listWindows(const json& rows) {
        const int32_t ownPid = ::getpid();
        for (const auto& row : rows) {
            const auto listed = listedRow(row, ownPid);
            if (!listed) continue;
            checkDeadline();
            const auto ids = spacesOf(listed->number);
            if (!ids) adapter_.censusIdentity(1, listed->number, listed->pid, std::nullopt, std::nullopt, std::nullopt);
            if (ids->size() > kMaximumWindowSpaces) {
                adapter_.censusIdentity(1, listed->number, listed->pid, std::nullopt, *ids, static_cast<int64_t>(ids->size()));
            }
            const std::set<uint64_t> distinct(ids->begin(), ids->end());
            if (!within(distinct)) fail(Case::unsupported);
            owners_[listed->number] = listed->pid;
            entries_[listed->number] = NativeSpaceCensusEntry{listed->number, listed->pid,
                                                              std::vector<uint64_t>(distinct.begin(), distinct.end()),
                                                              firstOnscreen_.count(listed->number) != 0};
            if (owners_.size() > kMaximumListed) fail(Case::capacity);
        }
    }

    bool isCandidate(const NativeSpaceCensusEntry& entry) const {
        if (entry.spaces.size() == 1) return ordinary_.count(entry.spaces.front()) != 0;
        return entry.spaces.empty() && entry.onscreen != false;
    }

    void readApp(int32_t pid) {
        checkDeadline();
        const auto application = platform::RunningApplication::withPid(pid);
        if (!application || application->activationPolicy != platform::ActivationPolicy::regular) return;
        App app;
        app.pid = pid;
        app.epoch = VTNativeSpaceBridge::processEpoch(application->pid);
        if (app.epoch == 0) adapter_.censusIdentity(2, std::nullopt, pid, std::nullopt, std::nullopt, std::nullopt);
        const AXUIElement element = platform::Accessibility::createApplication(pid);
        platform::Accessibility::setMessagingTimeout(element, kMessagingTimeout);
        for (const auto& [id, entry] : entries_) {
            if (entry.pid != pid) continue;
            const Window window = windowOf(id, app);
            const std::set<uint64_t> spaces(entry.spaces.begin(), entry.spaces.end());
            rawRows_.push_back(RawSpaceWindow{window, spaces});
            if (!spaces.empty()) membership_[window] = spaces;
            if (isCandidate(entry)) {
                app.candidates.push_back(entry);
                app.candidateIds.insert(id);
            } else if (entry.spaces.size() != 1) {
                ++adapter_.excludedWindows_;
            }
        }
        if (app.candidates.empty()) return;
        if (skipKnownHidden(app)) return;
        for (const auto& window : axWindowList(app, element)) readElement(app, window);
        resolveUnmatched(app);
    }

    // While a census is open, an app whose candidates are all known hidden on
    // their unchanged desktops needs no accessibility read.
    bool skipKnownHidden(const App& app) {
        if (!adapter_.censusBindings_) return false;
        const auto hidden = NativeSpaceCensus::cachedHiddenRequired(app.candidates, app.epoch, ordinary_, adapter_.censusHidden_);
        if (!hidden) return false;
        for (const auto& window : *hidden) classify(window, NativeSpaceCensus::kHidden);
        adapter_.excludedWindows_ += static_cast<int64_t>(hidden->size());
        return true;
    }

    std::vector<AXUIElement> axWindowList(const App& app, const AXUIElement& element) {
        AXValue value;
        try {
            value = attribute(element, "AXWindows");
        } catch (const NativeSpaceFailure& failure) {
            const uint64_t current = VTNativeSpaceBridge::currentSpace(platform::DisplayServices::mainDisplayID());
            throw NativeSpaceFailure::censusEvidence("AXWindows read failed: pid=" + std::to_string(app.pid) +
                                                     ",birth=" + std::to_string(app.epoch) + ", current=" +
                                                     std::to_string(current) + ", detail=" + failure.what());
        }
        const auto* listed = std::get_if<std::vector<AXUIElement>>(&value);
        if (!listed || listed->size() > kMaximumAXWindows) fail(Case::unsupported);
        std::vector<AXUIElement> windows = *listed;
        if (!adapter_.censusBindings_) return windows;
        std::set<uint32_t> listedIds;
        for (const auto& window : windows) listedIds.insert(VTNativeSpaceBridge::windowIdentifier(window));
        for (const auto& [kept, keptElement] : *adapter_.censusBindings_) {
            if (kept.pid != app.pid || kept.processEpoch != app.epoch || !app.candidateIds.count(kept.id) ||
                listedIds.count(kept.id)) {
                continue;
            }
            requireKeptElement(kept, keptElement);
            windows.push_back(keptElement);
        }
        if (windows.size() > kMaximumAXElements) fail(Case::capacity);
        return windows;
    }

    // A census element kept from an earlier desktop must still stand for its window.
    void requireKeptElement(const Window& kept, const AXUIElement& element) {
        if (VTNativeSpaceBridge::windowIdentifier(element) != kept.id) {
            adapter_.censusIdentity(6, kept.id, kept.pid, std::nullopt, std::nullopt, std::nullopt);
        }
        const auto role = platform::Accessibility::copyAttributeValue(element, "AXRole");
        if (role.status != platform::AXError::success) throw NativeSpaceFailure::ax("AXRole", role.status);
        const std::string* text = textOf(role.value);
        if (!text || *text != "AXWindow") adapter_.censusIdentity(6, kept.id, kept.pid, std::nullopt, std::nullopt, std::nullopt);
    }

    void readElement(App& app, const AXUIElement& element) {
        checkDeadline();
        platform::Accessibility::setMessagingTimeout(element, kMessagingTimeout);
        const uint32_t id = VTNativeSpaceBridge::windowIdentifier(element);
        const auto subroleRead = platform::Accessibility::copyAttributeValue(element, "AXSubrole");
        std::optional<std::string> subrole;
        if (const std::string* text = textOf(subroleRead.value)) subrole = *text;
        const bool subroleReadable = subroleRead.status == platform::AXError::success;
        app.rows.push_back(NativeSpaceCensusAX{id, subroleReadable ? NativeSpaceCensus::subroleCode(subrole) : -2});
        const auto owner = owners_.find(id);
        if (!app.candidateIds.count(id) || owner == owners_.end() || owner->second != app.pid) return;
        if (!subroleReadable) throw NativeSpaceFailure::ax("AXSubrole", subroleRead.status);
        const AXValue role = attribute(element, "AXRole");
        if (!textOf(role) || *textOf(role) != "AXWindow") {
            adapter_.censusIdentity(7, id, app.pid, std::nullopt, std::nullopt, std::nullopt);
        }
        app.matched.insert(id);
        const auto fullscreenRead = platform::Accessibility::copyAttributeValue(element, "AXFullScreen");
        const bool* fullscreenValue = fullscreenRead.status == platform::AXError::success
                                          ? std::get_if<bool>(&fullscreenRead.value)
                                          : nullptr;
        const bool fullscreen = fullscreenValue && *fullscreenValue;
        const Window window = windowOf(id, app);
        if (subrole == "AXStandardWindow" || fullscreen) {
            readStandard(app, element, window, subrole, fullscreenRead.status, fullscreenValue);
        } else if (subrole == "AXDialog" || subrole == "AXSystemDialog" || subrole == "AXFloatingWindow") {
            classify(window, NativeSpaceCensus::kDialog);
            if (adapter_.censusBindings_) (*adapter_.censusBindings_).insert_or_assign(window, element);
            ++adapter_.excludedWindows_;
        } else {
            fail(Case::unsupported);
        }
    }

    // A standard or fullscreen window found through accessibility.
    void readStandard(App& app, const AXUIElement& element, const Window& window, const std::optional<std::string>& subrole,
                      int32_t fullscreenStatus, const bool* fullscreenValue) {
        const uint32_t id = window.id;
        const auto entry = entries_.find(id);
        const auto expected = entry == entries_.end() ? std::nullopt : std::optional(entry->second.spaces);
        const auto owner = owners_.find(id);
        const auto ids = spacesOf(id);
        if (id == 0 || owner == owners_.end() || owner->second != app.pid || !ids || ids->size() > kMaximumWindowSpaces) {
            const auto count = ids ? std::optional<int64_t>(static_cast<int64_t>(ids->size())) : std::nullopt;
            adapter_.censusIdentity(3, id, app.pid, expected, ids, count);
        }
        const std::set<uint64_t> spaces(ids->begin(), ids->end());
        if (!expected || spaces != std::set<uint64_t>(expected->begin(), expected->end())) {
            adapter_.censusIdentity(4, id, app.pid, expected, ids, static_cast<int64_t>(ids->size()));
        }
        if (spaces.empty()) {
            app.matched.erase(id);
            return;
        }
        if (ids->size() > 1) ++adapter_.excludedWindows_;
        if (!within(spaces)) fail(Case::unsupported);
        membership_[window] = spaces;
        const AXValue minimizedValue = attribute(element, "AXMinimized");
        const bool* minimized = std::get_if<bool>(&minimizedValue);
        if (!minimized) fail(Case::unsupported);
        const bool fullscreen = fullscreenValue && *fullscreenValue;
        if (*minimized) {
            classify(window, NativeSpaceCensus::kMinimized);
            adapter_.censusMinimized_.insert(window);
            ++adapter_.excludedWindows_;
        } else {
            classify(window, fullscreen ? NativeSpaceCensus::kFullscreen : NativeSpaceCensus::kStandard);
        }
        if (adapter_.censusBindings_) (*adapter_.censusBindings_).insert_or_assign(window, element);
        if (subrole != "AXStandardWindow" || fullscreen || *minimized) return;
        const bool readableFalse = fullscreenStatus == platform::AXError::success && fullscreenValue && !*fullscreenValue;
        if (fullscreenStatus == platform::AXError::attributeUnsupported || readableFalse) {
            newBindings_.insert_or_assign(window, element);
            return;
        }
        throw NativeSpaceFailure::censusEvidence("id=" + std::to_string(id) + ",pid=" + std::to_string(app.pid) +
                                                 ",birth=" + std::to_string(app.epoch) +
                                                 ",reason=2(AX-fullscreen-unreadable),status=" +
                                                 std::to_string(fullscreenStatus));
    }

    // The display's current Space of the first Space (in list order) among `spaces`; 0 when none.
    uint64_t currentSpaceAmong(const std::set<uint64_t>& spaces) const {
        for (const auto& space : spaces_) {
            if (spaces.count(space.id)) return VTNativeSpaceBridge::currentSpace(space.display);
        }
        return 0;
    }

    // Candidates accessibility did not list: hidden on a visited desktop,
    // off screen (unresolved), or on screen, which fails the snapshot with
    // written evidence.
    void resolveUnmatched(const App& app) {
        std::vector<NativeSpaceCensusEntry> unmatched;
        for (const auto& candidate : app.candidates) {
            if (!app.matched.count(candidate.id)) unmatched.push_back(candidate);
        }
        for (const auto& entry : unmatched) {
            const Window window = windowOf(entry.id, app);
            const std::set<uint64_t> spaces(entry.spaces.begin(), entry.spaces.end());
            if (adapter_.censusBindings_) {
                const auto cached = adapter_.censusHidden_.find(window);
                const auto known = cached == adapter_.censusHidden_.end() ? std::nullopt : std::optional(cached->second);
                if (NativeSpaceCensus::hiddenOnVisitedDesktop(spaces, ordinary_, entry.onscreen, currentSpaceAmong(spaces), known)) {
                    adapter_.censusHidden_[window] = spaces;
                    classify(window, NativeSpaceCensus::kHidden);
                    continue;
                }
            }
            if (spaces.size() == 1 && ordinary_.count(*spaces.begin())) adapter_.censusUnresolved_.insert(window);
        }
        std::vector<NativeSpaceCensusEntry> missing;
        for (const auto& entry : unmatched) {
            if (entry.onscreen == false) {
                if (!entry.spaces.empty()) {
                    membership_[windowOf(entry.id, app)] = std::set<uint64_t>(entry.spaces.begin(), entry.spaces.end());
                }
                ++adapter_.excludedWindows_;
            } else {
                missing.push_back(entry);
            }
        }
        if (!missing.empty()) holdMissing(app, missing);
    }

    [[noreturn]] void holdMissing(const App& app, const std::vector<NativeSpaceCensusEntry>& missing) {
        const NativeSpaceCensusFailure held{1, app.pid, missing, app.rows};
        adapter_.writeCensus(platform::JsonWriter::write(held.toJson()), "census-held-");
        std::string evidence;
        for (size_t index = 0; index < missing.size() && index < kHeldEvidenceWindows; ++index) {
            const auto& entry = missing[index];
            if (index) evidence += "; ";
            evidence += "id=" + std::to_string(entry.id) + ",pid=" + std::to_string(app.pid) + ",spaces=" +
                        idList(entry.spaces) + ",onscreen=" + visibility(entry.onscreen);
        }
        throw NativeSpaceFailure::censusEvidence(evidence);
    }

    void writeBaseline() {
        if (adapter_.wroteBaselineCensus_) return;
        platform::JsonFields::OrderedJson baseline = platform::JsonFields::OrderedJson::array();
        for (const auto& entry : entries_) baseline.push_back(entry.second.toJson());
        adapter_.writeCensus(platform::JsonWriter::write(baseline), "census-baseline-");
        adapter_.wroteBaselineCensus_ = true;
    }

    // The new observation must validate before it, the bindings and the
    // actionable sets replace the last successful snapshot's.
    Snapshot commit() {
        auto admission = RawSpaceObservation::make(spaces_, std::move(rawRows_));
        admission.validated();
        auto actionable = NativeSpaceCensus::actionable(membership_, newBindings_, ordinary_);
        std::set<Window> visible;
        for (const auto& window : actionable) {
            if (firstOnscreen_.count(window.id)) visible.insert(window);
        }
        adapter_.bindings_ = std::move(newBindings_);
        adapter_.actionableWindows_ = std::move(actionable);
        adapter_.visibleActionableWindows_ = std::move(visible);
        adapter_.admissionRaw_ = std::move(admission);
        return Snapshot{spaces_, membership_};
    }

    NativeSpaceAdapter& adapter_;
    double deadline_;
    std::vector<Space> spaces_;
    std::set<uint64_t> allIds_;
    std::set<uint64_t> ordinary_;
    std::set<uint32_t> firstOnscreen_;
    std::map<uint32_t, int32_t> owners_;
    std::map<uint32_t, NativeSpaceCensusEntry> entries_;
    Membership membership_;
    std::vector<RawSpaceWindow> rawRows_;
    NativeSpaceBindings newBindings_;
};

Snapshot NativeSpaceAdapter::snapshot() {
    excludedWindows_ = 0;
    censusClassified_.clear();
    censusClassifications_.clear();
    censusMinimized_.clear();
    censusUnresolved_.clear();
    SnapshotPass pass(*this);
    return pass.run();
}

std::set<uint32_t> NativeSpaceAdapter::onscreenCensus() const {
    const json rows = windowList(platform::WindowServer::kListOnScreenOnly);
    const int32_t ownPid = ::getpid();
    std::set<uint32_t> numbers;
    for (const auto& row : rows) {
        if (const auto listed = listedRow(row, ownPid)) numbers.insert(listed->number);
    }
    return numbers;
}

}  // namespace vantoro
