// The two previews: the read-only plan, and the plan after a census that
// visits every existing Desktop. Neither moves, resizes or creates anything.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "native/App/capture/CaptureController.h"
#include "native/App/desktopfit/NativeDesktopFitCheckpoint.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro::NativeDesktopFitCheckpoint {
namespace {

// A preview never runs twice in one directory: it makes the directory itself.
void createEvidenceDirectory(const std::filesystem::path& evidence) {
    if (SecureStorage::statNoFollow(evidence)) throw JournalError(JournalError::Case::recoveryOnly);
    if (::mkdir(evidence.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category(), "The evidence directory could not be created");
    }
    directory(evidence);
}

// Writes the plan as "preview.json"; answers the digest of the written bytes.
std::string writePreview(const Plan& plan, const std::filesystem::path& evidence) {
    const std::string bytes = plan.encoded();
    write(bytes, evidence / kPreview);
    return sha(bytes);
}

void printLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

void preview(const std::filesystem::path& evidence) {
    createEvidenceDirectory(evidence);
    const Plan plan = currentPlan(nullptr);
    const std::string digest = writePreview(plan, evidence);
    printLine("Read-only desktop preview saved. previewSHA256=" + digest +
              " actionable=" + std::to_string(plan.controlled.size()) + " overflow=" + std::to_string(plan.overflow.size()) +
              " existingCapacity=" + std::to_string(plan.existingCapacity) + " capacityDeficit=" +
              std::to_string(plan.capacityDeficit) + " plannedCreateCount=" + std::to_string(plan.plannedCreateCount) +
              ". New empty Desktops are retained after STOP. No desktop/window effect was issued.");
}

QCoro::Task<void> censusPreview(std::filesystem::path evidence, CaptureController& capture) {
    createEvidenceDirectory(evidence);
    RunHolds::requireNoPendingTeardown();
    NativeSpacesSession::requireAutomaticSetupReady();
    const auto run = NativeSpaceStorage::newRun();
    const nlohmann::ordered_json declaration{
        {"censusRun", run.string()}, {"existingDesktopVisitsAuthorized", true}, {"windowOrCreateEffects", false}};
    write(platform::JsonWriter::canonical(declaration), evidence / kCensusRun);
    auto census = capture.discoverNativeDesktopCensus(run);
    const std::shared_ptr<NativeSpaceAdapter> adapter = co_await std::move(census);
    const Plan plan = currentPlan(adapter);
    const std::string digest = writePreview(plan, evidence);
    printLine("Complete existing-Desktop census preview saved. previewSHA256=" + digest +
              " actionable=" + std::to_string(plan.controlled.size()) +
              ". Original Space returned; no window move, resize, unminimize or CREATE was issued.");
}

}  // namespace vantoro::NativeDesktopFitCheckpoint
