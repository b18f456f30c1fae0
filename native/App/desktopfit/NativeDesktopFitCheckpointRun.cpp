// The qualified run: admission of the reviewed preview, the arrangement
// through the capture controller, the fitted checkpoint, the wait for the
// operator's STOP, the stop, and the independent proof that every window
// came back. Nothing is retried or replayed; a doubt holds the run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "native/App/capture/CaptureController.h"
#include "native/App/desktopfit/NativeDesktopFitCheckpoint.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeReviewedDesktopAdmission.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/JsonReader.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeDesktopFitCheckpoint {
namespace {

using Json = nlohmann::ordered_json;
using JournalCase = JournalError::Case;
using SpaceCase = NativeSpaceFailure::Case;

// How long the arrangement may run, how long the operator has to STOP, and
// how often the marker is looked for.
constexpr double kArrangementSeconds = 120;
constexpr double kStopWaitSeconds = 30;
constexpr auto kStopPoll = std::chrono::milliseconds(200);

constexpr const char* kReadyLine =
    "Native Desktop fit checkpoint ready. Review fitted artifacts; write root-stop.json with the previewSHA256 and action "
    "stop. STOP runs after30seconds even without a marker.";

double uptime() { return platform::Clock::current().uptimeSeconds(); }

void writeRecord(const Snapshot& snapshot, const std::filesystem::path& file) {
    write(platform::JsonWriter::write(snapshot.toJson()), file);
}

void writeSorted(const Json& value, const std::filesystem::path& file) { write(platform::JsonWriter::canonical(value), file); }

// Every fresh look at the desktop: a read-only adapter's two complete passes.
Snapshot freshSnapshot(NativeSpaceAdapter& adapter) { return rawSnapshot(adapter.rawObservation({})); }

Snapshot freshSnapshot() {
    NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    return freshSnapshot(adapter);
}

// The Spaces `after` has beyond `before`, in observed order, provided every
// Space of `before` is still there as it was and the new ones are at most
// `authorized` ordinary Spaces of `display`; identityChanged otherwise.
std::vector<uint64_t> keptSpacesAndNew(const Snapshot& after, const Snapshot& before, uint32_t display, int64_t authorized) {
    std::vector<uint64_t> added;
    bool foreign = false;
    for (const auto& space : after.spaces) {
        if (before.firstSpace(space.id)) continue;
        added.push_back(space.id);
        foreign = foreign || !space.ordinary || space.display != display;
    }
    const bool kept = std::all_of(before.spaces.begin(), before.spaces.end(), [&](const Space& space) {
        return std::find(after.spaces.begin(), after.spaces.end(), space) != after.spaces.end();
    });
    NativeSpaceFailure::require(kept && !foreign && static_cast<int64_t>(added.size()) <= authorized, SpaceCase::identityChanged);
    return added;
}

// The operator's authorization of new Desktops, when given: the count and
// the digest of exactly the bytes that were checked.
struct Authorization {
    int64_t count = 0;
    std::string digest = "none";
};

Authorization admitAuthorization(const std::filesystem::path& evidence, const std::string& expectedSHA256, const Plan& plan) {
    const auto file = evidence / kCreateAuthorization;
    if (!SecureStorage::statNoFollow(file)) return {};
    const std::string bytes = read(file);
    const auto authorization = CreateAuthorization::fromJson(platform::JsonReader::parse(bytes));
    JournalError::require(
        authorization.previewSHA256 == expectedSHA256 && authorization.authorizedCreateCount == plan.plannedCreateCount,
        JournalCase::invalidProof);
    return Authorization{authorization.authorizedCreateCount, sha(bytes)};
}

// A plan names each controlled window's frame once; a preview that does not
// is refused before anything is issued.
std::map<Window, FrameBox> recordedFrames(const Plan& plan) {
    std::map<Window, FrameBox> frames;
    for (const auto& entry : plan.originalFrames) {
        JournalError::require(frames.emplace(entry.window, entry.frame).second, JournalCase::invalidProof);
    }
    return frames;
}

// What the admission established, carried into the effects.
struct Admission {
    Plan plan;
    Snapshot admitted;
    Authorization authorization;
    std::map<Window, FrameBox> frames;
};

Admission admit(const std::filesystem::path& evidence, const std::string& expectedSHA256) {
    directory(evidence);
    const std::string previewBytes = read(evidence / kPreview);
    JournalError::require(expectedSHA256.size() == 64 && expectedSHA256 == sha(previewBytes), JournalCase::invalidProof);
    Plan plan = Plan::decoded(previewBytes);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    NativeSpaceAdapter observer(NativeSpacePolicy::disabled, std::nullopt);
    Snapshot admitted = freshSnapshot(observer);
    JournalError::require(plan.format == 1 && !plan.controlled.empty() && plan.sourceSHA256 == host.nativeSourceSHA256 &&
                              plan.osBuild == host.osBuild,
                          JournalCase::invalidProof);
    JournalError::require(NativeReviewedDesktopAdmission::accepts(plan.snapshot, admitted) &&
                              observer.currentSpace(plan.display) == plan.currentSpace,
                          JournalCase::invalidProof);
    auto frames = recordedFrames(plan);
    const Authorization authorization = admitAuthorization(evidence, expectedSHA256, plan);
    if (plan.requiresCreate && plan.plannedCreateCount != authorization.count) {
        throw MacError::message("The fresh preview requires " + std::to_string(plan.plannedCreateCount) +
                                " new Desktops. Separate exact-count root authorization is required before any "
                                "arrangement effect.");
    }
    return Admission{std::move(plan), std::move(admitted), authorization, std::move(frames)};
}

void issue(const std::filesystem::path& evidence, const std::string& expectedSHA256, const Admission& admission) {
    writeRecord(admission.admitted, evidence / kAdmittedSnapshot);
    writeSorted(Json{{"issued", true},
                     {"forwardRetryAllowed", false},
                     {"previewSHA256", expectedSHA256},
                     {"sourceSHA256", admission.plan.sourceSHA256},
                     {"osBuild", admission.plan.osBuild},
                     {"authorizedCreateCount", admission.authorization.count},
                     {"createAuthorizationSHA256", admission.authorization.digest}},
                evidence / kIssued);
}

QCoro::Task<void> arrange(const Admission& admission, CaptureController& capture) {
    const double start = uptime();
    const std::set<Window> controlled(admission.plan.controlled.begin(), admission.plan.controlled.end());
    ReviewedDesktopAdmission reviewed{
        LocalReviewedDesktopAdmission{admission.admitted, controlled, admission.authorization.count}, admission.frames};
    auto arranged =
        capture.arrangeNativeDesktops([start] { return uptime() < start + kArrangementSeconds; }, std::move(reviewed));
    co_await std::move(arranged);
}

void recordFitted(const std::filesystem::path& evidence, const std::string& expectedSHA256, const Admission& admission,
                  const CaptureController& capture) {
    const Plan& plan = admission.plan;
    const Snapshot fitted = freshSnapshot();
    checkpointValid(fitted, plan.controlled, plan.snapshot, plan.display, admission.authorization.count);
    const Json input = capture.localDesktopInspectionInputEvidence();
    Json spaceIDs = Json::array();
    for (const auto& space : fitted.spaces) spaceIDs.push_back(space.id);
    writeRecord(fitted, evidence / kFittedSnapshot);
    writeSorted(Json{{"previewSHA256", expectedSHA256},
                     {"atMostTwoControlledWindows", true},
                     {"createdDesktopCount",
                      static_cast<int64_t>(fitted.spaces.size()) - static_cast<int64_t>(plan.snapshot.spaces.size())},
                     {"nativeSpaceIDs", spaceIDs},
                     {"guiStopInvoked", false},
                     {"rootInspectionPending", true},
                     {"input", input}},
                evidence / kFittedCheckpoint);
    std::fputs((std::string(kReadyLine) + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The operator's marker: exactly {"previewSHA256": expected, "action": "stop"}.
bool stopMarked(const std::filesystem::path& evidence, const std::string& expectedSHA256) {
    const auto file = evidence / kRootStop;
    if (!SecureStorage::statNoFollow(file)) return false;
    const auto marker = platform::JsonReader::parse(read(file));
    const bool exact = marker.is_object() && marker.size() == 2 &&
                       std::all_of(marker.begin(), marker.end(), [](const auto& value) { return value.is_string(); }) &&
                       marker.contains("previewSHA256") && marker.at("previewSHA256") == expectedSHA256 &&
                       marker.contains("action") && marker.at("action") == "stop";
    JournalError::require(exact, JournalCase::invalidProof);
    return true;
}

QCoro::Task<void> waitForStop(const std::filesystem::path& evidence, const std::string& expectedSHA256) {
    const double start = uptime();
    while (uptime() < start + kStopWaitSeconds && !stopMarked(evidence, expectedSHA256)) {
        auto pause = platform::Clock::current().pause(kStopPoll);
        co_await std::move(pause);
    }
}

// Steps before the stop: its input evidence and the frame reader the
// verification uses afterwards, taken while the session still exists.
NativeSpacesSession::FrameReadback prepareStop(const std::filesystem::path& evidence, const CaptureController& capture) {
    writeSorted(capture.localDesktopInspectionInputEvidence(), evidence / kBeforeStopInput);
    const auto& arguments = capture.processArguments();
    const bool checkpoint = std::find(arguments.begin(), arguments.end(), "--desktop-qualified-checkpoint") != arguments.end();
    NativeSpaceFailure::require(checkpoint && capture.nativeSpacesSession() != nullptr, SpaceCase::unsupported);
    return capture.nativeSpacesSession()->localFrameReadback();
}

QCoro::Task<void> stop(CaptureController& capture) {
    auto stopped = capture.stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external);
    co_await std::move(stopped);
}

// The after-STOP proof; throws what holds the run.
void verify(const std::filesystem::path& evidence, const Admission& admission, CaptureController& capture,
            const NativeSpacesSession::FrameReadback& frameOf) {
    if (const auto failure = capture.stopCoordinator().failure()) std::rethrow_exception(failure);
    JournalError::require(capture.nativeDesktopProbeEvidence().at("awaitingReview") != true, JournalCase::unresolved);
    const Plan& plan = admission.plan;
    const Snapshot after = freshSnapshot();
    NativeSpaceFailure::require(after.membership == admission.admitted.membership, SpaceCase::identityChanged);
    const auto retained = keptSpacesAndNew(after, plan.snapshot, plan.display, admission.authorization.count);
    writeRecord(after, evidence / kAfterStopSnapshot);

    Json frames = Json::array();
    bool allMatched = true;
    for (const auto& entry : plan.originalFrames) {
        try {
            const FrameBox actual = FrameBox::from(frameOf(entry.window));
            const bool matched = entry.frame.matches(actual.rect());
            allMatched = allMatched && matched;
            frames.push_back(Json{{"windowID", entry.window.id},
                                  {"pid", entry.window.pid},
                                  {"processEpoch", entry.window.processEpoch},
                                  {"actual", Json::array({actual.x, actual.y, actual.width, actual.height})},
                                  {"originalMatched", matched}});
        } catch (const std::exception&) {
            allMatched = false;
            frames.push_back(
                Json{{"windowID", entry.window.id}, {"available", false}, {"reason", describe(std::current_exception())}});
        }
    }
    writeSorted(frames, evidence / kAfterStopFrames);
    NativeSpaceFailure::require(allMatched, SpaceCase::identityChanged);

    writeSorted(Json{{"captureControllerStopVerified", true},
                     {"guiStopInvoked", false},
                     {"retainedNewDesktopIDs", retained},
                     {"originalMembershipRestored", true},
                     {"originalFramesIndependentlyMatched", true},
                     {"originalNativeSpaceIDsPreserved", true},
                     {"physicalPhoneAccepted", false}},
                evidence / kComplete);
}

// Records why the run holds; a verdict that cannot be written leaves the
// error itself to say it.
void recordHeld(const std::filesystem::path& evidence, const std::exception_ptr& error, CaptureController& capture) {
    try {
        const auto stopFailure = capture.stopCoordinator().failure();
        writeSorted(Json{{"held", true},
                         {"reason", describe(error)},
                         {"stopAttempted", true},
                         {"stopFailure", stopFailure ? describe(stopFailure) : std::string("none")},
                         {"noForwardReplay", true},
                         {"input", capture.localDesktopInspectionInputEvidence()}},
                    evidence / kHeld);
    } catch (const std::exception&) {
    }
}

}  // namespace

Snapshot rawSnapshot(const RawSpaceObservation& observation) {
    Snapshot snapshot{observation.spaces, observation.validated()};
    std::erase_if(snapshot.membership, [](const auto& entry) { return entry.second.empty(); });
    return snapshot;
}

void checkpointValid(const Snapshot& fitted, const std::vector<Window>& controlled, const Snapshot& before, uint32_t display,
                     int64_t authorizedCreateCount) {
    keptSpacesAndNew(fitted, before, display, authorizedCreateCount);
    std::map<uint64_t, int> perSpace;
    for (const auto& window : controlled) {
        const auto found = fitted.membership.find(window);
        const bool alone =
            found != fitted.membership.end() && found->second.size() == 1 && fitted.hasOrdinarySpace(*found->second.begin());
        NativeSpaceFailure::require(alone, SpaceCase::identityChanged);
        ++perSpace[*found->second.begin()];
    }
    const bool fits = std::all_of(perSpace.begin(), perSpace.end(), [](const auto& entry) { return entry.second <= 2; });
    NativeSpaceFailure::require(fits, SpaceCase::capacity);
}

QCoro::Task<void> run(std::filesystem::path evidence, std::string expectedSHA256, CaptureController& capture) {
    // No effect before the inspection monitoring: a refusal is thrown as it is.
    const Admission admission = admit(evidence, expectedSHA256);
    issue(evidence, expectedSHA256, admission);
    capture.beginLocalDesktopInspectionMonitoring();

    // From the arrangement on, every failure stops the controller and holds.
    std::exception_ptr holding;
    NativeSpacesSession::FrameReadback frameOf;
    try {
        auto arranged = arrange(admission, capture);
        co_await std::move(arranged);
        recordFitted(evidence, expectedSHA256, admission, capture);
        auto waited = waitForStop(evidence, expectedSHA256);
        co_await std::move(waited);
        frameOf = prepareStop(evidence, capture);
    } catch (...) {
        holding = std::current_exception();
    }
    auto stopped = stop(capture);
    co_await std::move(stopped);
    if (!holding) {
        try {
            verify(evidence, admission, capture, frameOf);
        } catch (...) {
            holding = std::current_exception();
        }
    }
    if (holding) recordHeld(evidence, holding, capture);
    capture.endLocalDesktopInspectionMonitoring();
    if (holding) std::rethrow_exception(holding);
}

}  // namespace vantoro::NativeDesktopFitCheckpoint
