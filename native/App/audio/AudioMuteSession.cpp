#include "native/App/audio/AudioMuteSession.h"

#include <unistd.h>

#include "native/App/audio/AudioMuteJournalFiles.h"

namespace vantoro {

bool AudioMuteSession::valid() const {
    return format == 1 && minimumReader == 92 && AudioMuteJournalFiles::canonicalId(id) && uid == ::getuid() && parentPID > 1 &&
           parentBirth != 0;
}

}  // namespace vantoro
