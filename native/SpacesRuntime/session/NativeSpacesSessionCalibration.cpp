#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/calibration/OwnedStickyCalibrationChild.h"
#include "native/SpacesRuntime/calibration/OwnedStickyCalibrationRun.h"
#include "native/SpacesRuntime/calibration/OwnedStickyQualifier.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/files/Directories.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro {
namespace {

// The probe's evidence: where the qualification came from, the
// qualification and its digest, and the child's evidence when one ran.
std::string probeEvidence(uint32_t display, const OwnedStickyQualifier::Qualified& qualified) {
    platform::JsonFields::Json out;
    out["display"] = display;
    out["source"] = OwnedStickyQualifier::sourceName(qualified.source);
    out["qualification"] = platform::JsonFields::Json(qualified.qualification.toJson());
    out["qualificationSHA256"] = qualified.qualification.digest();
    out["child"] = nullptr;
    if (qualified.source == OwnedStickyQualifier::Source::child) {
        if (const auto child = OwnedStickyCalibrationRun::lastEvidence()) out["child"] = platform::JsonFields::parse(*child);
    }
    return platform::JsonWriter::canonical(out);
}

}  // namespace

QCoro::Task<std::string> NativeSpacesSession::probeOwnedStickyCalibration(uint32_t display) {
    // The probe may be the first thing to run for this user: Application
    // Support always exists on the Mac, not always in a fresh Linux home. A
    // failure shows as the lock's own error.
    std::error_code ignored;
    std::filesystem::create_directories(platform::Directories::applicationSupport(), ignored);
    SpaceWriterLock lock;
    lock.acquire(std::nullopt, false);
    // Read-only: the calibration's own fixture window is the only thing that changes.
    auto adapter = std::make_shared<NativeSpaceAdapter>(NativeSpacePolicy::disabled, std::nullopt);
    const auto qualified = co_await OwnedStickyQualifier::qualify(adapter, display, [] { return true; });
    co_return probeEvidence(display, qualified);
}

std::optional<std::string> NativeSpacesSession::ownedStickyCalibrationDiagnosticEvidence() {
    return OwnedStickyCalibrationRun::lastEvidence();
}

int NativeSpacesSession::runOwnedStickyCalibrationChild() { return OwnedStickyCalibrationChild::run(); }

}  // namespace vantoro
