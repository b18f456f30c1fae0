#include "native/App/audio/AudioMuteJournalFailure.h"

namespace vantoro {

AudioMuteJournalFailure::AudioMuteJournalFailure(Case value, std::string detail)
    : value_(value), description_(value == Case::held ? "held" : "storage") {
    if (!detail.empty()) description_ += " (" + detail + ")";
}

}  // namespace vantoro
