#include "native/App/cli/HeldLine.h"

#include <cstdio>

#include "native/App/cli/ExitStatus.h"
#include "native/App/diagnostics/DiagnosticErrorCode.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/types/GenericErrorDescription.h"

namespace vantoro::cli {
namespace {

std::string generic(const std::exception_ptr& error) {
    const DiagnosticErrorCode code = DiagnosticErrorCode::of(error);
    return platform::genericErrorDescription(code.domain, code.code);
}

}  // namespace

std::string userFacingDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const JournalError&) {
        // Its own text names the case for the logs; it is no sentence.
        return generic(error);
    } catch (const platform::CancellationError&) {
        return generic(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return generic(error);
    }
}

int held(const char* prefix, const std::exception_ptr& error) {
    std::fprintf(stderr, "%s%s\n", prefix, userFacingDescription(error).c_str());
    return failed;
}

}  // namespace vantoro::cli
