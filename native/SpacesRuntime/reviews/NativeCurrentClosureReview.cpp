#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"

#include <algorithm>

#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/JournalRequirements.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"

namespace vantoro::NativeCurrentClosureReview {
namespace {

namespace Original = NativeOriginalFrameReview;
using Case = JournalError::Case;

constexpr size_t kMaxFrameIntents = 128;
constexpr size_t kMaxIntents = 256;

bool startsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

bool movesWindow(const Intent& intent, const Window& window) {
    return intent.command.isMove() && intent.command.window == window;
}

// The ledger shape a closure may be proven against: format 1 or 2, within
// bounds, distinct ids, everything confirmed, no lease, no open move restore.
void requireSettled(const Ledger& source) {
    const auto& frames = source.frameIntents();
    requireProof(source.format == 1 || source.format == 2);
    requireProof(frames.size() <= kMaxFrameIntents && source.intents.size() <= kMaxIntents);
    std::set<platform::Uuid> ids;
    for (const auto& frame : frames) ids.insert(frame.id);
    for (const auto& intent : source.intents) ids.insert(intent.id);
    requireProof(ids.size() == frames.size() + source.intents.size());
    for (const auto& frame : frames) {
        requireProof(frame.phase == IntentPhase::confirmed && (!frame.moveRestoreOf || frame.restored));
    }
    for (const auto& intent : source.intents) requireProof(intent.phase == IntentPhase::confirmed && !intent.compatLease);
}

// The moves still owed a return, in ledger order.
std::vector<const Intent*> activeMoves(const Ledger& source) {
    std::set<platform::Uuid> reversed;
    for (const auto& intent : source.intents) {
        if (intent.reverseOf) reversed.insert(*intent.reverseOf);
    }
    std::vector<const Intent*> moves;
    for (const auto& intent : source.intents) {
        const bool active =
            intent.command.isMove() && !intent.reverseOf && intent.relinquished != true && !reversed.count(intent.id);
        if (active) moves.push_back(&intent);
    }
    return moves;
}

Receipt decode(const std::string& bytes) { return Receipt::fromJson(platform::JsonFields::parse(bytes)); }

// The covered frame intents are unchanged in the current ledger, the moves of
// the window are kept as they were, and nothing was appended for the window.
void requireUnchangedWindow(const Ledger& pinned, const Ledger& current, const Obligations& covered) {
    for (const auto& id : covered.frames) {
        const auto& frames = pinned.frameIntents();
        const auto stored = std::find_if(frames.begin(), frames.end(), [&](const FrameIntent& f) { return f.id == id; });
        requireProof(stored != frames.end() && current.frames.has_value());
        const auto now =
            std::find_if(current.frames->begin(), current.frames->end(), [&](const FrameIntent& f) { return f.id == id; });
        requireProof(now != current.frames->end() && Original::same(stored->toJson(), now->toJson()));
    }
    for (const auto& intent : pinned.intents) {
        if (!movesWindow(intent, covered.window)) continue;
        const Intent* now = current.findIntent(intent.id);
        requireProof(now != nullptr && *now == intent);
    }
    for (size_t index = pinned.intents.size(); index < current.intents.size(); ++index) {
        requireProof(!movesWindow(current.intents[index], covered.window));
    }
    const auto& currentFrames = current.frameIntents();
    for (size_t index = pinned.frameIntents().size(); index < currentFrames.size(); ++index) {
        requireProof(currentFrames[index].window != covered.window);
    }
}

}  // namespace

std::filesystem::path receiptPath(const std::filesystem::path& directory, const platform::Uuid& anchor) {
    return directory / (std::string(kReceiptPrefix) + anchor.string() + ".json");
}

Obligations obligations(const Ledger& source, const platform::Uuid& anchor) {
    requireSettled(source);
    const auto& frames = source.frameIntents();
    const auto moves = activeMoves(source);
    const auto move = std::find_if(moves.begin(), moves.end(), [&](const Intent* intent) { return intent->id == anchor; });
    const auto frame = std::find_if(frames.begin(), frames.end(), [&](const FrameIntent& intent) {
        return intent.id == anchor && !intent.restored && !intent.moveRestoreOf;
    });
    Obligations covered;
    if (move != moves.end()) {
        covered.window = (*move)->command.window;
    } else {
        requireProof(frame != frames.end());
        covered.window = frame->window;
    }
    const Window& window = covered.window;
    requireProof(window.pid >= 1 && window.id != 0 && window.processEpoch != 0);
    for (const auto& intent : frames) {
        if (intent.window == window && !intent.restored) covered.frames.insert(intent.id);
    }
    for (const Intent* intent : moves) {
        if (intent->command.window == window) covered.moves.insert(intent->id);
    }
    requireProof(!covered.frames.empty() || !covered.moves.empty());
    return covered;
}

void validate(const Receipt& receipt, const std::filesystem::path& directory, const Ledger& current) {
    const Ledger pinned = Original::source(receipt.sourceLedger);
    const Obligations covered = obligations(pinned, receipt.anchorID);
    requireProof(receipt.format == 1);
    requireProof(receipt.parentRun == Original::directoryID(directory));
    requireProof(receipt.journalRun == pinned.run);
    requireProof(receipt.window == covered.window);
    requireProof(ReceiptFiles::hash(receipt.sourceLedger) == receipt.sourceLedgerSHA256);
    requireProof(ReceiptFiles::hash(receipt.originalSourceManifest) == receipt.originalSourceSHA256);
    requireProof(receipt.reviewerSourceSHA256.size() == 64);
    requireProof(!receipt.osBuild.empty());
    requireProof(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    requireProof(receipt.disposition == kDisposition && receipt.historicalOutcome == kHistoricalOutcome);
    requireProof(receipt.observation.window == covered.window);
    requireProof(observationHash(receipt.observation) == receipt.observationSHA256);
    requireProof(SourceManifest::hasRealmAndStringFiles(platform::JsonFields::parse(receipt.originalSourceManifest)));
    Original::lineage(pinned, current, receipt.anchorID);
    requireUnchangedWindow(pinned, current, covered);
    admissible(receipt.observation);
}

std::map<std::string, std::string> receiptFiles(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const std::string& name : ReceiptFiles::entryNames(directory)) {
        if (startsWith(name, kReceiptPrefix) || startsWith(name, kConfirmedFramePrefix)) names.push_back(name);
    }
    JournalError::require(names.size() <= kMaxReceiptFiles, Case::bound);
    std::map<std::string, std::string> files;
    size_t total = 0;
    for (const std::string& name : names) {
        std::string bytes = ReceiptFiles::read(directory / name);
        total += bytes.size();
        JournalError::require(total <= kMaxReceiptBytes, Case::bound);
        files.emplace(name, std::move(bytes));
    }
    return files;
}

std::vector<Receipt> receipts(const std::filesystem::path& directory, std::string_view currentLedger) {
    const Ledger current = Original::source(currentLedger);
    std::vector<Receipt> accepted;
    for (const auto& [name, bytes] : receiptFiles(directory)) {
        if (!startsWith(name, kReceiptPrefix)) continue;
        Receipt receipt = decode(bytes);
        requireProof(name == receiptPath({}, receipt.anchorID).filename().string());
        const bool repeated = std::any_of(accepted.begin(), accepted.end(),
                                          [&](const Receipt& earlier) { return earlier.window == receipt.window; });
        requireProof(!repeated);
        validate(receipt, directory, current);
        accepted.push_back(std::move(receipt));
    }
    return accepted;
}

std::vector<FrameIntent> overlayFrames(const std::filesystem::path& directory, std::string_view currentLedger,
                                       std::vector<FrameIntent> frames) {
    std::set<platform::Uuid> covered;
    for (const Receipt& receipt : receipts(directory, currentLedger)) {
        const auto ids = obligations(Original::source(receipt.sourceLedger), receipt.anchorID).frames;
        covered.insert(ids.begin(), ids.end());
    }
    std::set<platform::Uuid> present;
    const Ledger current = Original::source(currentLedger);
    for (const auto& frame : current.frameIntents()) present.insert(frame.id);
    requireProof(std::includes(present.begin(), present.end(), covered.begin(), covered.end()));
    std::erase_if(frames, [&](const FrameIntent& frame) { return covered.count(frame.id) != 0; });
    return frames;
}

std::vector<Intent> overlayMoves(const std::filesystem::path& directory, std::string_view currentLedger) {
    Ledger current = Original::source(currentLedger);
    std::set<Window> closed;
    for (const Receipt& receipt : receipts(directory, currentLedger)) closed.insert(receipt.window);
    std::erase_if(current.intents, [&](const Intent& intent) {
        return intent.phase == IntentPhase::confirmed && !intent.reverseOf && intent.command.isMove() &&
               closed.count(intent.command.window) != 0;
    });
    return std::move(current.intents);
}

}  // namespace vantoro::NativeCurrentClosureReview
