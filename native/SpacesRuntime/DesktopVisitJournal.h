#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/DesktopVisitLedger.h"

namespace vantoro {

// The two-phase journals of a run's Space selections. A visit recorded
// "unknown" (pressed, never re-read) or a frame restore begun and not finished
// holds its run.
//
// This is the read side: the hold rules that the writer lock, the recovery
// listing and the reviews consult. They read and never write.
class DesktopVisitJournal {
public:
    static constexpr const char* kVisits = "desktop-visits.json";
    static constexpr const char* kCensusVisits = "desktop-census-visits.json";
    static constexpr const char* kSingletonVisits = "singleton-allocation-visits.json";
    static constexpr const char* kRestoreVisits = "desktop-restore-visits.json";
    static constexpr const char* kCorrectionVisits = "frame-correction-visits.json";
    static constexpr std::array<const char*, 5> kFileNames = {kVisits, kCensusVisits, kSingletonVisits, kRestoreVisits,
                                                              kCorrectionVisits};
    static constexpr size_t kReadLimit = 500'000;
    static constexpr size_t kMaxVisits = 128;
    static constexpr size_t kMaxFrameRestores = 128;

    static bool isJournalName(std::string_view name);

    // The hold of all visit journals of a run: none once the owner-arrangement
    // retirement is complete; otherwise a closed-frame receipt is validated, a
    // partial-frame correction under way holds, the census-return retirement
    // is validated, and then any of the five journals may hold (frame restores
    // included). Unreadable or invalid files throw.
    static bool requiresForwardHold(const std::filesystem::path& directory);
    // The hold of one journal: an absent file holds nothing; the singleton
    // journal's hold ends with its review's retirement; the census journal's
    // with the census-return retirement, and one without visits holds until its
    // empty-census retirement; otherwise an "unknown" visit holds, and with
    // `includeFrames` so does a frame restore not yet finished.
    static bool requiresForwardHold(const std::filesystem::path& directory, const std::string& filename, bool includeFrames);
    // The navigation hold of one journal (frame restores not counted): none
    // once the owner-arrangement retirement is complete; another name is
    // JournalError::invalidProof.
    static bool navigationRequiresHold(const std::filesystem::path& directory, const std::string& filename);

    // The guarded read: nothing when absent; JournalError::unsafeStorage for
    // anything but a private regular file of at most 500,000 bytes.
    static std::optional<std::string> read(const std::filesystem::path& file);
    // A DecodingError for the JSON shape; JournalError::corrupt for a format
    // other than 1 or more than 128 visits or frame restores.
    static DesktopVisitLedger decode(std::string_view bytes);
};

}  // namespace vantoro
