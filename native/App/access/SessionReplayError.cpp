#include "native/App/access/SessionReplayError.h"

namespace vantoro {

const char* SessionReplayError::name(Case which) {
    switch (which) {
        case Case::invalidEvidence: return "invalidEvidence";
        case Case::clockRollback: return "clockRollback";
        case Case::configurationLimit: return "configurationLimit";
    }
    return "unknown";
}

}  // namespace vantoro
