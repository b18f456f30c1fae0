#include "native/App/diagnostics/DiagnosticErrorCode.h"

#include <system_error>

#include "native/App/access/SessionListenerFailure.h"
#include "native/App/access/SessionReplayError.h"
#include "native/App/activelayout/CanvasGeometryRequirement.h"
#include "native/App/activelayout/CanvasWindowMembershipProof.h"
#include "native/App/activelayout/NativeCanvasProbeFailure.h"
#include "native/App/activelayout/SourceOverflowBaseline.h"
#include "native/App/audio/AudioMuteJournalFailure.h"
#include "native/App/audio/LocalAudioSilencerFailure.h"
#include "native/App/canvas/SourceCanvasPlanFailure.h"
#include "native/App/diagnostics/CompositionFailure.h"
#include "native/App/diagnostics/DiagnosticFailureFile.h"
#include "native/App/diagnostics/SessionFailureError.h"
#include "native/App/fullscreen/NativeFullscreenAuthorityFailure.h"
#include "native/App/input/AcceptanceHeld.h"
#include "native/App/pairing/HostEnrollmentError.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/capcut/CapCutObservedRecoveryError.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/display/OwnedStickyCalibrationFailure.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/model/Failure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/recovery/NativeCaptureConnectionFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/files/DurableFileError.h"
#include "platform/machine/SimError.h"
#include "platform/screencapture/CaptureStreamFailure.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/types/CocoaError.h"
#include "platform/types/ThrownAs.h"

namespace vantoro {
namespace {

constexpr const char* kPosixDomain = "NSPOSIXErrorDomain";
// The code the system gives an error type without cases.
constexpr int64_t kCaselessCode = 1;

template <typename Case>
DiagnosticErrorCode enumerated(const char* domain, Case value) {
    return {domain, static_cast<int64_t>(value)};
}

DiagnosticErrorCode codeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const MacError& failure) {
        return enumerated("MacError", failure.which());
    } catch (const SessionFailureError& failure) {
        return enumerated("VantoroSession", failure.reason());
    } catch (const JournalError& failure) {
        return enumerated("JournalError", failure.value());
    } catch (const NativeSpaceFailure& failure) {
        return enumerated("NativeSpaceFailure", failure.value());
    } catch (const Failure& failure) {
        return enumerated("Failure", failure.value());
    } catch (const NativeFullscreenSourceFailure& failure) {
        return enumerated("NativeFullscreenSourceFailure", failure.value());
    } catch (const OwnedStickyCalibrationFailure& failure) {
        return enumerated("OwnedStickyCalibrationFailure", failure.value());
    } catch (const CapCutRefreshFailure& failure) {
        return enumerated("CapCutFullscreenRefresh.Failure", failure.value());
    } catch (const CapCutObservedRecoveryError& failure) {
        return enumerated("CapCutObservedRecoveryError", failure.code());
    } catch (const NativeCaptureConnectionFailure& failure) {
        return enumerated("NativeCaptureConnectionFailure", failure.value());
    } catch (const NativeFullscreenAuthorityFailure& failure) {
        return enumerated(NativeFullscreenAuthorityFailure::kTypeName, failure.value());
    } catch (const HostEnrollmentError& failure) {
        return enumerated("HostEnrollmentError", failure.errorCase());
    } catch (const SessionListenerFailure& failure) {
        return enumerated("SessionListenerFailure", failure.which());
    } catch (const SessionReplayError& failure) {
        return enumerated("SessionReplayError", failure.which());
    } catch (const NativeCanvasProbeFailure& failure) {
        return enumerated("NativeCanvasProbeFailure", failure.value());
    } catch (const CanvasWindowMembershipProof::Failure& failure) {
        return enumerated("CanvasWindowMembershipProof.Failure", failure.value());
    } catch (const SourceOverflowBaseline::Failure& failure) {
        return enumerated("SourceOverflowBaseline.Failure", failure.value());
    } catch (const CanvasGeometryRequirement::Failure& failure) {
        return enumerated("CanvasGeometryRequirement.Failure", failure.value());
    } catch (const SourceCanvasPlanFailure& failure) {
        return enumerated("SourceCanvasPlanFailure", failure.value());
    } catch (const AudioMuteJournalFailure& failure) {
        return enumerated("AudioMuteJournalFailure", failure.value());
    } catch (const LocalAudioSilencerFailure& failure) {
        return enumerated("LocalAudioSilencerFailure", failure.value());
    } catch (const input::AcceptanceHeld& failure) {
        return enumerated("AcceptanceHeld", failure.reason());
    } catch (const DiagnosticFailureFile::Failure& failure) {
        return enumerated("DiagnosticFailureFile.Failure", failure.value());
    } catch (const platform::CaptureStreamFailure& failure) {
        return {failure.error().domain, failure.error().code};
    } catch (const platform::CocoaError& failure) {
        return {"NSCocoaErrorDomain", failure.code()};
    } catch (const NativeFullscreenCompositionProbe::Failure&) {
        return {"NativeFullscreenCompositionProbe.Failure", kCaselessCode};
    } catch (const sim::SimError& failure) {
        return enumerated("SimError", failure.which());
    } catch (const platform::DurableFileError& failure) {
        return {kPosixDomain, failure.code().value()};
    } catch (const std::system_error& failure) {
        return {kPosixDomain, failure.code().value()};
    } catch (const platform::CancellationError&) {
        return {"CancellationError", kCaselessCode};
    } catch (const std::exception&) {
        return {"UnknownError", kCaselessCode};
    } catch (...) {
        return {"UnknownError", kCaselessCode};
    }
}

}  // namespace

DiagnosticErrorCode DiagnosticErrorCode::of(const std::exception_ptr& error) {
    if (!error) return {"UnknownError", kCaselessCode};
    return codeOf(error);
}

bool DiagnosticErrorCode::isCancellation(const std::exception_ptr& error) {
    return platform::thrownAs<platform::CancellationError>(error);
}

}  // namespace vantoro
