// The failure side of the capture: numeric failure records, the reports
// handed to the delivery hook, the preview build's failure files, the
// admission check before a fresh connection and the start stages noted in
// the trail.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capcut/CapCutPreDisplayExitRecovery.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/CleanupObservationDiagnostic.h"
#include "native/App/diagnostics/DiagnosticErrorCode.h"
#include "native/App/diagnostics/DiagnosticFailureFile.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/diagnostics/HeldCleanupReason.h"
#include "native/App/diagnostics/SessionFailureError.h"
#include "native/App/fullscreen/NativeFullscreenTeardownFailure.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/Directories.h"
#include "platform/files/UserDefaults.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Json = nlohmann::json;

// Trail codes of the failure evidence (stage 11, the code in arg1).
constexpr int64_t kStartStageCode = 7100;
constexpr int64_t kLocalInputCountCode = 7010;
constexpr int64_t kLocalInputTypeCode = 7011;
constexpr int64_t kTeardownKindCode = 7060;
constexpr int64_t kTeardownStageCode = 7063;
constexpr int64_t kHeldReasonCode = 7072;
constexpr int64_t kLocalInputCountLimit = 1000;
// Stages of the failure records and of the trail rows they leave.
constexpr int64_t kLastStartStage = 99;
constexpr int64_t kSessionFailureStage = 10;
constexpr int64_t kCleanupStageBase = 100;
constexpr int64_t kCaptureFailureRow = 9;
constexpr int64_t kCleanupFailureRow = 10;
constexpr int64_t kAdmissionStage = 90;
constexpr int64_t kSelfRepairStage = 95;
constexpr const char* kFallbackVersion = "0.0.0";

// The start geometry a cleanup record leaves out: it describes the start, not the cleanup.
constexpr std::array<const char*, 10> kStartGeometry{"currentCGWidth",    "currentCGHeight",   "fullFrameX",    "fullFrameY",
                                                     "fullFrameWidth",    "fullFrameHeight",   "fullViewportX", "fullViewportY",
                                                     "fullViewportWidth", "fullViewportHeight"};
constexpr std::array<const char*, 6> kTeardownStages{
    "normalize", "split", "release", "source-return", "final-observation", "final-journal-confirmation"};

bool diagnosticsEnabled() { return DiagnosticPreference::enabled(platform::UserDefaults::standard()); }

void mergeInto(Json& record, const Json& values) {
    if (!values.is_object()) return;
    for (const auto& [name, value] : values.items()) record[name] = value;
}

// 1 authority, 2 deadline, 3 a held display cleanup, 4 identity, 5 anything else.
int64_t teardownKind(const std::string& detail) {
    constexpr std::array<const char*, 4> kWords{"authority", "deadline", "Display cleanup is held", "identity"};
    for (size_t index = 0; index < kWords.size(); ++index)
        if (detail.find(kWords[index]) != std::string::npos) return static_cast<int64_t>(index) + 1;
    return 5;
}

int64_t teardownStagePosition(const std::string& stage) {
    for (size_t index = 0; index < kTeardownStages.size(); ++index)
        if (stage == kTeardownStages[index]) return static_cast<int64_t>(index) + 1;
    return 0;
}

// 100 + the position of `stage`'s name among the cleanup stage names in alphabetical order.
int64_t cleanupStageCode(CaptureCleanupStage stage) {
    std::vector<std::string_view> names;
    for (const auto candidate : CaptureCleanupStages::all) names.push_back(CaptureCleanupStages::name(candidate));
    std::sort(names.begin(), names.end());
    const auto found = std::find(names.begin(), names.end(), CaptureCleanupStages::name(stage));
    return kCleanupStageBase + (found == names.end() ? 0 : found - names.begin());
}

const char* failureKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const NativeFullscreenSourceFailure& failure) {
        return failure.value() == NativeFullscreenSourceFailure::Case::changed ? "fullscreen-source-changed"
                                                                               : "fullscreen-source-unavailable";
    } catch (const NativeFullscreenTeardownFailure&) {
        return "fullscreen-teardown-stage";
    } catch (...) {
        return "capture-or-display-cleanup";
    }
}

int64_t recordKind(const std::exception_ptr& error) {
    if (DiagnosticErrorCode::isCancellation(error)) return 1;
    try {
        std::rethrow_exception(error);
    } catch (const NativeFullscreenSourceFailure&) {
        return 2;
    } catch (...) {
        return 3;
    }
}

std::string appVersion() {
    const auto bundle = platform::BundleInfo::main();
    return bundle && !bundle->shortVersion.empty() ? bundle->shortVersion : kFallbackVersion;
}

bool previewBuild() {
    const auto bundle = platform::BundleInfo::main();
    return bundle && bundle->identifier == CaptureController::previewBundleIdentifier;
}

// The root of the failure files, made (0700, no intermediate folders) when
// absent; nothing when anything else stands in the way of reading it. The
// user's data directory is made first when missing, as the Mac's
// Application Support always exists.
std::optional<std::filesystem::path> failureRoot() {
    const auto support = platform::Directories::applicationSupport();
    const auto root = support / DiagnosticFailureFile::rootName;
    struct stat status {};
    if (lstat(root.c_str(), &status) == 0) return root;
    if (errno != ENOENT) return std::nullopt;
    std::error_code ignored;
    std::filesystem::create_directories(support, ignored);
    if (mkdir(root.c_str(), 0700) != 0) return std::nullopt;
    return root;
}

}  // namespace

void CaptureController::noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) {
    numericTrail_.note(generation_, stage, duration, arg0, arg1);
}

void CaptureController::noteDiagnosticEventAt(uint64_t uptimeNanoseconds, int64_t stage, int64_t duration, int64_t arg0,
                                              int64_t arg1) {
    numericTrail_.noteAt(uptimeNanoseconds, generation_, stage, duration, arg0, arg1);
}

void CaptureController::beginStartStages() {
    startEvidence_.restartStages();
    setStartFailureStage(1);
}

void CaptureController::setStartFailureStage(int64_t stage) {
    if (startEvidence_.reach(stage)) noteDiagnosticEvent(kEvidenceStage, 0, stage, kStartStageCode);
}

Json CaptureController::displayNumeric() const {
    const uint32_t physical = virtual_ ? virtual_->physicalDisplayID() : platform::DisplayServices::mainDisplayID();
    const auto mode = platform::DisplayServices::currentMode(physical);
    const auto bounds = platform::DisplayServices::bounds(physical);
    return {{"physical", physical},
            {"surface", virtual_ ? virtual_->displayID() : 0},
            {"mode", mode ? mode->modeID : 0},
            {"width", bounds ? bounds->width : 0.0},
            {"height", bounds ? bounds->height : 0.0},
            {"pixelWidth", mode ? mode->pixelWidth : 0},
            {"pixelHeight", mode ? mode->pixelHeight : 0},
            {"mirror", platform::DisplayServices::mirrorsDisplay(physical)},
            {"restorePhase", virtual_ ? virtual_->nativeRestorePhase() : 0}};
}

void CaptureController::noteTeardownEvidence(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const NativeFullscreenTeardownFailure& failure) {
        const int64_t kind = teardownKind(failure.detail());
        noteDiagnosticEvent(kEvidenceStage, 0, kind, kTeardownKindCode);
        noteDiagnosticEvent(kEvidenceStage, 0, teardownStagePosition(failure.stage()), kTeardownStageCode);
        if (kind == 5) noteDiagnosticEvent(kEvidenceStage, 0, HeldCleanupReason::code(failure.detail()), kHeldReasonCode);
    } catch (...) {
    }
}

// The trail is left out of the record: the failure file's format admits no
// trail names, and every report merges the trail over its section anyway.
Json CaptureController::numericFailure(const std::exception_ptr& error, int64_t stage) {
    noteTeardownEvidence(error);
    Json record{{"stage", stage},
                {"kind", recordKind(error)},
                {"code", DiagnosticErrorCode::of(error).code},
                {"generation", generation_},
                {"inputEpoch", windows_.interactionRevision()}};
    mergeInto(record, displayNumeric());
    if (capCut_.refresh()) {
        for (const auto& [name, value] : capCut_.refresh()->diagnosticFields()) record[name] = value;
    }
    mergeInto(record, startEvidence_.numeric());
    if (stage > kLastStartStage) {
        for (const char* name : kStartGeometry) record.erase(name);
        mergeInto(record, cleanupEvidence_->numeric());
    }
    for (const auto& [name, count] : pipelineEvidence_.values()) record[name] = count;
    return record;
}

void CaptureController::retainPrimaryFailure(const std::exception_ptr& error, FailureOrigin origin) {
    if (!startEvidence_.primaryFailure()) {
        const auto& epoch = startEvidence_.inputEpoch();
        if (epoch && startEvidence_.failureStage() <= kLastStartStage) {
            const uint64_t counted = windows_.interactionRevision() - std::min(*epoch, windows_.interactionRevision());
            noteDiagnosticEvent(kEvidenceStage, 0, static_cast<int64_t>(std::min<uint64_t>(counted, kLocalInputCountLimit)),
                                kLocalInputCountCode);
            noteDiagnosticEvent(kEvidenceStage, 0, startEvidence_.lastLocalInputType(), kLocalInputTypeCode);
        }
        auto record = numericFailure(error, startEvidence_.failureStage());
        record["origin"] = static_cast<int64_t>(origin);
        startEvidence_.keepPrimaryFailure(std::move(record));
    }
    publishDiagnosticFailure(nullptr);
}

void CaptureController::retainSessionFailure(SessionFailureReason reason) {
    if (!startEvidence_.primaryFailure()) {
        startEvidence_.keepPrimaryFailure(
            numericFailure(std::make_exception_ptr(SessionFailureError(reason)), kSessionFailureStage));
    }
    publishDiagnosticFailure(nullptr);
}

void CaptureController::retainCleanupDiagnostic(const std::exception_ptr& error) {
    // A held CapCut exit made before the display changed stays held across
    // the stop's further looks: it is reported once per capture.
    const auto& exit = capCut_.preDisplayExit();
    const bool heldExit = exit && CapCutPreDisplayExitRecovery::heldByRefresh(error);
    if (!heldExit || !exit->failureReported) publishDiagnosticFailure(error);
    if (heldExit) capCut_.noteExitFailureReported();
    cleanupDiagnostic_ = buildCleanupDiagnostic(error);
}

Json CaptureController::buildCleanupDiagnostic(const std::exception_ptr& error) const {
    const Json display = displayNumeric();
    Json diagnostic{{"format", 1},
                    {"stage", CaptureCleanupStages::name(cleanupEvidence_->stage())},
                    {"failureKind", failureKind(error)},
                    {"errorCode", DiagnosticErrorCode::of(error).code},
                    {"generation", generation_},
                    {"physicalDisplay", display["physical"]},
                    {"ownedSurface", display["surface"]},
                    {"ownedAdapterRetained", virtual_ != nullptr},
                    {"nativeRestorePhase", display["restorePhase"]},
                    {"physicalMirrors", display["mirror"]},
                    {"physicalMode", display["mode"]},
                    {"logicalWidth", display["width"]},
                    {"logicalHeight", display["height"]},
                    {"pixelWidth", display["pixelWidth"]},
                    {"pixelHeight", display["pixelHeight"]}};
    for (const auto& [name, value] : cleanupEvidence_->numeric().items())
        if (CleanupObservationDiagnostic::fields().contains(name)) diagnostic[name] = value;
    return diagnostic;
}

void CaptureController::publishDiagnosticFailure(const std::exception_ptr& cleanup) {
    Json record{{"format", 1}};
    if (const auto& primary = startEvidence_.primaryFailure()) record["primary"] = *primary;
    if (cleanup) record["cleanup"] = numericFailure(cleanup, cleanupStageCode(cleanupEvidence_->stage()));
    const char* section = cleanup ? "cleanup" : "primary";
    if (diagnosticsEnabled()) {
        const auto& primary = record.contains("primary") ? record["primary"] : Json();
        const int64_t primaryStage = primary.is_object() && primary.contains("stage") && primary["stage"].is_number_integer()
                                         ? primary["stage"].get<int64_t>()
                                         : 0;
        noteDiagnosticEvent(cleanup ? kCleanupFailureRow : kCaptureFailureRow, 0, primaryStage, cleanup ? 1 : 0);
        const std::string key = std::to_string(generation_) + "-" + (cleanup ? "cleanup" : "capture");
        if (!remoteDiagnosticIncidents_.contains(key) && record.contains(section)) {
            if (auto incident = makeIncident(cleanup ? "cleanup" : "capture", record[section]))
                remoteDiagnosticIncidents_.emplace(key, std::move(*incident));
        }
        handOver(key);
    }
    if (previewBuild()) writeFailureFile(record, section);
}

std::optional<RemoteDiagnosticIncident> CaptureController::makeIncident(const char* type, const Json& section) const {
    RemoteDiagnosticIncident incident{platform::Uuid::random().string(), type, platform::Clock::current().wallMilliseconds(),
                                      appVersion(), RemoteDiagnosticIncident::filtered(section)};
    for (const auto& [name, value] : numericTrail_.snapshot()) incident.fields[name] = value;
    if (!incident.valid()) return std::nullopt;
    return incident;
}

void CaptureController::handOver(const std::string& key) {
    const auto found = remoteDiagnosticIncidents_.find(key);
    if (found != remoteDiagnosticIncidents_.end() && remoteDiagnosticIncident) remoteDiagnosticIncident(found->second);
}

// Silent by design: a failure file that cannot be written changes nothing
// for the capture, and whatever stands in its way is left for local review.
void CaptureController::writeFailureFile(const Json& record, const char* kind) const {
    const auto root = failureRoot();
    if (!root) return;
    try {
        const std::string bytes = platform::JsonWriter::canonical(record);
        const auto directory = DiagnosticFailureFile::generationDirectory(*root, diagnosticFailureRun_, generation_);
        const std::string name = "failure-" + std::to_string(getpid()) + "-" + std::to_string(generation_) + "-" + kind + ".json";
        DiagnosticFailureFile::publish(bytes, directory, name);
    } catch (...) {
    }
}

void CaptureController::requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay, CaptureDisplayResize resize) {
    const auto check = [this](AdmissionGate gate, const std::function<void()>& gateCheck) {
        try {
            gateCheck();
        } catch (...) {
            recordAdmissionFailure(std::current_exception(), gate);
            throw;
        }
    };
    check(AdmissionGate::localAudio, [this] { localAudio_.requireConnectionReady(); });
    check(AdmissionGate::capCutJournal, [] { CapCutRefreshJournal::requireNoPending(); });
    check(AdmissionGate::teardownJournal, [] { RunHolds::requireNoPendingTeardown(); });
    if (nativeSpacesMode_) check(AdmissionGate::automaticSetup, [] { NativeSpacesSession::requireAutomaticSetupReady(); });
    const bool requested = requestsVirtualDisplay.value_or(lastRequestedVirtual_);
    check(AdmissionGate::adaptation, [this, requested, resize] { requireAdaptationReady(requested, resize); });
    check(AdmissionGate::cleanupHeld, [this] {
        if (lastStopFailure()) throw MacError::message(cleanupHeldText);
    });
}

void CaptureController::recordAdmissionFailure(const std::exception_ptr& error, AdmissionGate gate) {
    if (!diagnosticsEnabled()) return;
    const auto gateNumber = static_cast<int64_t>(gate);
    noteDiagnosticEvent(kCaptureFailureRow, 0, kAdmissionStage, gateNumber);
    const std::string key = std::to_string(generation_) + "-admission-" + std::to_string(gateNumber);
    if (!remoteDiagnosticIncidents_.contains(key)) {
        const Json section{
            {"stage", kAdmissionStage}, {"code", DiagnosticErrorCode::of(error).code}, {"admissionGate", gateNumber}};
        if (auto incident = makeIncident("capture", section)) remoteDiagnosticIncidents_.emplace(key, std::move(*incident));
    }
    handOver(key);
}

void CaptureController::recordSelfRepair(int64_t archived, bool displayRestored) {
    if (!diagnosticsEnabled()) return;
    const Json section{{"stage", kSelfRepairStage}, {"code", archived}, {"origin", displayRestored ? 1 : 0}};
    const auto incident = makeIncident("capture", section);
    if (incident && remoteDiagnosticIncident) remoteDiagnosticIncident(*incident);
}

}  // namespace vantoro
