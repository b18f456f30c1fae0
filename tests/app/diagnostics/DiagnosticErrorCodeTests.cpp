#include <gtest/gtest.h>

#include <system_error>

#include "native/App/diagnostics/CompositionFailure.h"
#include "native/App/diagnostics/DiagnosticErrorCode.h"
#include "native/App/diagnostics/HeldCleanupReason.h"
#include "native/App/diagnostics/SessionFailureError.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/files/DurableFileError.h"
#include "platform/screencapture/CaptureStreamFailure.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/types/CocoaError.h"
#include "platform/types/GenericErrorDescription.h"

namespace vantoro::testing {
namespace {

template <typename Error>
DiagnosticErrorCode codeOf(Error error) {
    return DiagnosticErrorCode::of(std::make_exception_ptr(std::move(error)));
}

TEST(DiagnosticErrorCodeTest, EachErrorReportsItsDomainAndCasePosition) {
    EXPECT_EQ(codeOf(MacError::message("x")), (DiagnosticErrorCode{"MacError", 0}));
    EXPECT_EQ(codeOf(MacError::refused("x")), (DiagnosticErrorCode{"MacError", 1}));
    EXPECT_EQ(codeOf(JournalError(JournalError::Case::recoveryOnly)), (DiagnosticErrorCode{"JournalError", 4}));
    EXPECT_EQ(codeOf(NativeSpaceFailure(NativeSpaceFailure::Case::cancelled)), (DiagnosticErrorCode{"NativeSpaceFailure", 10}));
    EXPECT_EQ(codeOf(NativeSpaceFailure::ax("AXWindows", -25204)).code, 0) << "a payload does not change the position";
    EXPECT_EQ(codeOf(NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed)).code, 1);
    EXPECT_EQ(codeOf(CapCutRefreshFailure(CapCutRefreshFailure::Case::held)).code, 1);
    EXPECT_EQ(codeOf(SessionFailureError(SessionFailureReason::captureStart)), (DiagnosticErrorCode{"VantoroSession", 8}));
    EXPECT_EQ(codeOf(platform::CaptureStreamFailure({platform::CaptureStreamError::streamDomain, -3808})),
              (DiagnosticErrorCode{"SCStreamErrorDomain", -3808}));
    EXPECT_EQ(codeOf(platform::CocoaError(platform::CocoaError::validationMultipleErrors)),
              (DiagnosticErrorCode{"NSCocoaErrorDomain", 1560}));
    EXPECT_EQ(codeOf(platform::CocoaError(platform::CocoaError::validationMissingMandatoryProperty)).code, 1570);
    EXPECT_EQ(codeOf(NativeFullscreenCompositionProbe::Failure("before-census", "x")).domain,
              "NativeFullscreenCompositionProbe.Failure");
    EXPECT_EQ(codeOf(std::system_error(ENOSPC, std::generic_category())).code, ENOSPC);
    EXPECT_EQ(codeOf(platform::DurableFileError(platform::DurableFileError::Step::fileSync, {EIO, std::generic_category()})).code,
              EIO);
    EXPECT_EQ(codeOf(platform::CancellationError()).code, 1);
    EXPECT_TRUE(DiagnosticErrorCode::isCancellation(std::make_exception_ptr(platform::CancellationError())));
    EXPECT_FALSE(DiagnosticErrorCode::isCancellation(std::make_exception_ptr(MacError::message("x"))));
    EXPECT_FALSE(DiagnosticErrorCode::isCancellation(nullptr)) << "no failure is no cancellation";
}

TEST(HeldCleanupReasonTest, TheDetailTextGivesItsNumber) {
    struct Case {
        std::string detail;
        int64_t code;
    };
    for (const auto& c : std::vector<Case>{
             {platform::genericErrorDescription("NativeSpaceFailure", 7), 107},
             {platform::genericErrorDescription("JournalError", 250), 299},
             {platform::genericErrorDescription("JournalError", 4) + " needs local review", 204},
             {"NativeSpaceFailure error x, then needs local review", 304},
             {"source-return-route-admission failed", 303},
             {"the app or desktop changed", 306},
             {"authority and deadline", 307},
             {"a deadline passed", 308},
             {"nothing known", 999},
         })
        EXPECT_EQ(HeldCleanupReason::code(c.detail), c.code) << c.detail;
}

}  // namespace
}  // namespace vantoro::testing
