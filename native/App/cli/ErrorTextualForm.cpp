#include "native/App/cli/ErrorTextualForm.h"

#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro::cli {
namespace {

bool carriesPayload(const NativeSpaceFailure& failure) { return failure.payload() != NativeSpaceFailure::Payload{}; }

std::string describe(const NativeSpaceFailure& failure) {
    const std::string caseName = name(failure.value());
    return carriesPayload(failure) ? caseName + "(" + failure.what() + ")" : caseName;
}

}  // namespace

std::string errorTextualForm(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& failure) {
        // Its text is the case name, with the failed step when it has one.
        return failure.what();
    } catch (const NativeSpaceFailure& failure) {
        return describe(failure);
    } catch (const MacError& failure) {
        return std::string(failure.which() == MacError::Case::message ? "message" : "refused") + "(" + failure.text() + ")";
    } catch (const platform::CancellationError&) {
        return "cancelled";
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown";
    }
}

}  // namespace vantoro::cli
