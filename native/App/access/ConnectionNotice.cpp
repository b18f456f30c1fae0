#include "native/App/access/ConnectionNotice.h"

#include "native/App/pairing/MacError.h"

namespace vantoro {

bool ConnectionNotice::refusesPairing(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const MacError& error) {
        return error.which() == MacError::Case::refused;
    } catch (...) {
        return false;
    }
}

std::string ConnectionNotice::text(const std::exception_ptr& failure, int64_t attempt) {
    if (refusesPairing(failure)) return refusedText;
    return attempt < calmAfterAttempts ? reconnectingText : keepTryingText;
}

}  // namespace vantoro
