#include "native/SpacesRuntime/NativeFullscreenAutomaticRetirement.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "native/SpacesRuntime/storage/ExclusiveLockFile.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/PendingRetirementFiles.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/storage/SourceManifest.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/encoding/Sha256.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"
#include "platform/tasks/Clock.h"

namespace vantoro::NativeFullscreenAutomaticRetirement {
namespace {

using Observed = NativeOwnedDisplayObservedRetirement::Observation;

constexpr std::array<const char*, 3> kJournalFiles = {DurableJournal::kFileName, FullscreenNavigationJournal::kNavigationFile,
                                                      NativeFullscreenTeardownJournal::kFileName};

void require(bool condition, JournalError::Case failure = JournalError::Case::invalidProof) {
    if (!condition) throw JournalError(failure);
}

// The run holds exactly the three journals, optionally its lock, the receipt
// and pending files, each pending file safe to read.
void requireRetirableFiles(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
    for (const auto& name : names) {
        if (PendingRetirementFiles::isName(name)) ReceiptFiles::readStable(directory / name);
    }
    for (const auto& name : names) {
        const bool allowed = PendingRetirementFiles::isName(name) || name == RunWriterLock::kFileName || name == kReceiptName ||
                             std::find(kJournalFiles.begin(), kJournalFiles.end(), name) != kJournalFiles.end();
        require(allowed, JournalError::Case::unresolved);
    }
    for (const char* name : kJournalFiles) require(names.contains(name), JournalError::Case::unresolved);
}

// The intents' key sets admit an armed, observed, unreleased record with its
// source and recovery identity, and nothing a typed decoder would ignore.
void requireIntentsKeys(const platform::JsonFields::Json& intents) {
    require(intents.is_object() && intents.contains("ownedDisplay"));
    for (const auto& [key, value] : intents.items()) {
        require(key == "format" || key == "run" || key == "intents" || key == "frames" || key == "ownedDisplay");
    }
    const auto& record = intents.at("ownedDisplay");
    require(ReceiptFiles::hasExactKeys(record, {"binding", "dispatchArmed", "cancelledBeforeDispatch", "surface", "surfaceUUID", "ownedPreimage"}));
    const auto& binding = record.at("binding");
    require(ReceiptFiles::hasExactKeys(binding, {"id", "physical", "serial", "ownerPID", "ownerBirth", "mode", "bounds", "source",
                                                 "generation", "inputEpoch", "width", "height", "scale", "osBuild", "sourceSHA256",
                                                 "recoveryIdentity"}));
    require(ReceiptFiles::hasExactKeys(binding.at("recoveryIdentity"), {"minimumReader", "hostUUID", "physicalUUID"}));
}

void requireTeardownKeys(const platform::JsonFields::Json& teardown) {
    const bool plain = ReceiptFiles::hasExactKeys(teardown, {"format", "binding", "entries", "held", "verified"});
    const bool displayOnly = ReceiptFiles::hasExactKeys(
        teardown, {"format", "binding", "entries", "held", "verified", "minimumReader", "displayOnlyNavigation"});
    require(plain || displayOnly);
}

void requireArmedRecord(const Ledger& source) {
    require(source.format == 3 && source.intents.empty() && source.frameIntents().empty() && source.ownedDisplay);
    const auto& record = *source.ownedDisplay;
    const auto& identity = record.binding.recoveryIdentity;
    require(record.dispatchArmed && !record.cancelledBeforeDispatch && !record.released && record.surface && record.surfaceUUID &&
            identity && identity->minimumReader == NativeOwnedDisplayRecoveryIdentity::kReader && record.binding.source);
}

// The teardown gave up its source and belongs to exactly this owned display.
void requireTeardownOfRecord(const NativeFullscreenTeardownLedger& teardown, const NativeOwnedDisplayPreparation& record) {
    const auto& navigation = teardown.displayOnlyNavigation ? teardown.displayOnlyNavigation : teardown.binding.navigation;
    require(teardown.held && !teardown.verified && navigation && !navigation->returnsOriginalSource);
    const auto& t = teardown.binding;
    const auto& b = record.binding;
    require(t.source == *b.source && t.physical == b.physical && t.virtualDisplay == *record.surface && t.mode == b.mode &&
            t.osBuild == b.osBuild && t.sourceSHA256 == b.sourceSHA256);
}

void requireConfirmedNavigations(const std::filesystem::path& directory, const NativeFullscreenTeardownLedger& teardown,
                                 const NativeOwnedDisplayBinding& binding) {
    const FullscreenNavigationJournal journal(directory, FullscreenNavigationJournal::kNavigationFile);
    const auto& records = journal.ledger().records;
    require(!records.empty() && records.size() <= FullscreenNavigationJournal::kMaxRecords, JournalError::Case::unresolved);
    for (const auto& record : records) {
        require(record.phase == FullscreenNavigationRecord::Phase::confirmed && record.window == binding.source->window &&
                    record.space == binding.source->space && record.physical == teardown.binding.physical &&
                    record.virtualDisplay == teardown.binding.virtualDisplay && record.captured == record.virtualDisplay &&
                    record.generation == binding.generation && record.inputEpoch == binding.inputEpoch,
                JournalError::Case::unresolved);
    }
}

void requireReads(const FullscreenRetirementReceipt& receipt, const Context& run) {
    const auto& identity = run.preparation.binding.recoveryIdentity;
    require(receipt.foreground && receipt.reads.size() == 2);
    const auto& foreground = *receipt.foreground;
    require(foreground.pid >= 1 && foreground.birth != 0 && foreground.space == receipt.reads.front().physical.current);
    validateManifest(receipt.reviewerManifest);
    for (const auto& read : receipt.reads) {
        require(identity && receipt.physicalUUID == identity->physicalUUID);
        NativeFullscreenAutomaticRetirement::validateRead(read, run.preparation, receipt.physicalUUID);
        require(read.ownerProof.controlPID == receipt.reviewerPID && read.ownerProof.controlBirth == receipt.local.generation);
    }
    const auto& first = receipt.reads[0];
    const auto& second = receipt.reads[1];
    require(first.uptime < second.uptime && second.uptime - first.uptime <= NativeOwnedDisplayObservedRetirement::kMaxReadSpacing);
    require(NativeOwnedDisplayObservedRetirement::sameState(first, second));
}

// The two locks of one attempt, declared in locking order so that the run's
// lock is released first.
struct HeldLocks {
    std::optional<ExclusiveLockFile> effect;
    std::optional<ExclusiveLockFile> writer;
};

// The run's "intents.json" as the scan reads it: nothing when the run never
// wrote one; the strict read's and the decoder's errors otherwise.
std::optional<Ledger> intentsOf(const std::filesystem::path& directory) {
    const auto file = directory / DurableJournal::kFileName;
    if (!SecureStorage::statNoFollow(file)) return std::nullopt;
    return Ledger::fromJson(platform::JsonFields::parse(ReceiptFiles::readStable(file)));
}

bool mayBeRetirable(const Ledger& intents) { return intents.ownedDisplay && intents.ownedDisplay->binding.recoveryIdentity; }

bool isRetirable(const std::filesystem::path& directory) {
    try {
        context(directory);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A step of the receipt's publication that failed maps to its case.
template <typename Step>
void publishStep(JournalError::Case failure, Step step) {
    try {
        step();
    } catch (const platform::DurableFileError&) {
        throw JournalError(failure);
    }
}

std::string readToEnd(int fd) {
    std::string bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count == 0) return bytes;
        if (count < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "read of the source manifest");
        }
        bytes.append(chunk, static_cast<size_t>(count));
    }
}

// One attempt's clock and its two standing conditions: the caller's validity
// within the deadline, and the first foreground sample still in front.
class Attempt {
public:
    Attempt(Valid valid, const Environment& environment, uint32_t physical)
        : valid_(std::move(valid)),
          environment_(environment),
          physical_(physical),
          first_(environment.foreground(physical)),
          deadline_(uptime() + kDeadlineSeconds) {}

    const Foreground& first() const { return first_; }

    void requireGate() const {
        require(valid_() && uptime() < deadline_);
        require(environment_.foreground(physical_) == first_);
    }

    Observation observe(const Context& run, const std::string& uuid) const {
        Observation read = environment_.observe(run, uuid, first_);
        NativeFullscreenAutomaticRetirement::validateRead(read, run.preparation, uuid);
        return read;
    }

private:
    static double uptime() { return platform::Clock::current().uptimeSeconds(); }

    Valid valid_;
    const Environment& environment_;
    uint32_t physical_;
    Foreground first_;
    double deadline_;
};

Receipt receiptOf(const std::filesystem::path& directory, const Context& run, const Environment& environment,
                  const Foreground& first, std::vector<Observation> reads) {
    Receipt receipt;
    receipt.foreground = first;
    receipt.format = 1;
    receipt.minimumReader = kMinimumReader;
    receipt.directoryID = *platform::Uuid::parse(directory.filename().string());
    receipt.journalRun = run.source.run;
    receipt.pins = run.pins;
    receipt.physicalUUID = run.preparation.binding.recoveryIdentity->physicalUUID;
    receipt.reads = std::move(reads);
    receipt.reviewerManifest = environment.manifest;
    receipt.reviewerSHA256 = environment.sourceSHA;
    receipt.hostUUID = environment.hostUUID;
    receipt.osBuild = environment.osBuild;
    receipt.reviewerPID = environment.reviewerPID;
    receipt.local = LocalSpaceAuthority{environment.reviewerBirth, 0};
    receipt.disposition = kDisposition;
    receipt.historicalOutcome = kHistoricalOutcome;
    return receipt;
}

// The environment's own checks before anything is observed.
void requireEnvironment(const Context& run, const Environment& environment) {
    const auto& identity = run.preparation.binding.recoveryIdentity;
    require(environment.reader == kMinimumReader && environment.reviewerPID >= 1 && environment.reviewerBirth != 0);
    require(identity && environment.hostUUID == identity->hostUUID);
    require(platform::Sha256::hex(environment.manifest) == environment.sourceSHA);
    validateManifest(environment.manifest);
}

}  // namespace

Context context(const std::filesystem::path& directory) {
    NativeOriginalFrameReview::directoryID(directory);
    requireRetirableFiles(directory);
    std::map<std::string, std::string> bytes;
    Context run;
    for (const char* name : kJournalFiles) {
        bytes[name] = ReceiptFiles::readStable(directory / name);
        run.pins[name] = platform::Sha256::hex(bytes[name]);
    }
    const platform::JsonFields::Json intents = platform::JsonFields::parse(bytes[DurableJournal::kFileName]);
    requireIntentsKeys(intents);
    requireTeardownKeys(platform::JsonFields::parse(bytes[NativeFullscreenTeardownJournal::kFileName]));
    run.source = Ledger::fromJson(intents);
    requireArmedRecord(run.source);
    run.preparation = *run.source.ownedDisplay;
    run.preparation.validate();
    require(ReceiptFiles::hostUUID() == run.preparation.binding.recoveryIdentity->hostUUID);
    run.teardown = NativeFullscreenTeardownJournal::decode(bytes[NativeFullscreenTeardownJournal::kFileName]);
    requireTeardownOfRecord(run.teardown, run.preparation);
    requireConfirmedNavigations(directory, run.teardown, run.preparation.binding);
    return run;
}

void validateRead(const NativeOwnedDisplayObservedRetirement::Observation& read, const NativeOwnedDisplayPreparation& preparation,
                  const std::string& uuid) {
    const auto& binding = preparation.binding;
    require(binding.recoveryIdentity && binding.recoveryIdentity->physicalUUID == uuid);
    NativeOwnedDisplayObservedRetirement::validateRead(read, preparation, uuid);
    require(read.online == std::vector<NativeOwnedDisplayObservedRetirement::Display>{{binding.physical, uuid}});
    require(std::all_of(read.raw.spaces.begin(), read.raw.spaces.end(), [&](const Space& space) { return space.display == binding.physical; }));
}

void validateManifest(std::string_view bytes) {
    using namespace SourceManifest::Pinned;
    SourceManifest::validate(bytes, {automaticRetirement, ownedDisplayPreparation, ownerAbsence, journal, writerLock, main, teardownJournal});
}

void validate(const FullscreenRetirementReceipt& receipt, const std::filesystem::path& directory, const std::string& currentHostUUID) {
    const Context run = context(directory);
    const auto& binding = run.preparation.binding;
    require(receipt.format == 1 && receipt.minimumReader == kMinimumReader);
    const auto name = platform::Uuid::parse(directory.filename().string());
    require(name && receipt.directoryID == *name && receipt.journalRun == run.source.run && receipt.pins == run.pins);
    require(receipt.hostUUID == currentHostUUID && !receipt.osBuild.empty() && receipt.osBuild.size() <= 64);
    require(receipt.reviewerPID >= 1 && receipt.reviewerPID != binding.ownerPID);
    require(receipt.local.generation != 0 && receipt.local.inputEpoch == 0);
    require(receipt.disposition == kDisposition && receipt.historicalOutcome == kHistoricalOutcome);
    require(receipt.reviewerSHA256 == platform::Sha256::hex(receipt.reviewerManifest));
    requireReads(receipt, run);
}

bool completed(const std::filesystem::path& directory) {
    const auto receipt = FullscreenRetirementReceipt::readIfPresent(directory, kReceiptName, true);
    if (!receipt) return false;
    validate(receipt->second, directory, ReceiptFiles::hostUUID());
    require(ReceiptFiles::readStable(directory / kReceiptName) == receipt->first, JournalError::Case::unresolved);
    return true;
}

QCoro::Task<void> reconcileAll(Valid valid) {
    // Where no root exists there is nothing to retire; creating it here would
    // fail every access start on a machine whose data folder is not made yet.
    const auto root = RunPaths::rootLocation();
    auto walk = scan(root, valid, [valid](std::filesystem::path directory) { return reconcile(std::move(directory), valid); });
    co_await std::move(walk);
}

QCoro::Task<void> scan(std::filesystem::path root, Valid valid, Reconcile reconcile) {
    if (!SecureStorage::statNoFollow(root)) co_return;
    SecureStorage::requirePrivateDirectory(root);
    std::vector<std::filesystem::path> runs = RunPaths::runEntries(root);
    std::sort(runs.begin(), runs.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    for (const auto& directory : runs) {
        require(valid());
        if (completed(directory)) continue;
        const auto intents = intentsOf(directory);
        if (!intents || !mayBeRetirable(*intents) || !isRetirable(directory)) continue;
        auto attempt = reconcile(directory);
        co_await std::move(attempt);
    }
}

QCoro::Task<void> reconcile(std::filesystem::path directory, Valid valid) {
    auto locked = withLocks(directory, [&] { return perform(directory, valid, liveEnvironment()); });
    co_await std::move(locked);
}

std::shared_ptr<void> lockAttempt(const std::filesystem::path& directory) {
    const auto root = RunPaths::root();
    require(RunPaths::sameLocation(RunPaths::standardized(directory).parent_path(), RunPaths::standardized(root)));
    SecureStorage::requirePrivateDirectory(root);
    context(directory);
    auto locks = std::make_shared<HeldLocks>();
    locks->effect.emplace(root / RunPaths::kEffectLockName, ExclusiveLockFile::Access::readWrite);
    locks->writer.emplace(directory / RunWriterLock::kFileName, ExclusiveLockFile::Access::readOnly);
    context(directory);
    return locks;
}

Environment liveEnvironment(platform::CancellationToken cancellation) {
    const auto host = NativeQualifiedStickyProvider::currentHost();
    const auto bundle = platform::BundleInfo::main();
    require(bundle && bundle->journalReaderVersion);
    const auto resource = bundle->resource(kManifestResource);
    require(SecureStorage::statNoFollow(resource).has_value());
    Environment environment;
    environment.reader = *bundle->journalReaderVersion;
    environment.osBuild = host.osBuild;
    environment.sourceSHA = host.nativeSourceSHA256;
    environment.hostUUID = ReceiptFiles::hostUUID();
    environment.manifest = signedManifestSnapshot(resource, host.nativeSourceSHA256);
    environment.reviewerPID = ::getpid();
    environment.reviewerBirth = VTNativeSpaceBridge::processEpoch(environment.reviewerPID);
    environment.foreground = foreground;
    environment.observe = [](const Context& run, const std::string& uuid, const Foreground& frozen) {
        return observe(run, uuid, frozen);
    };
    environment.pause = [cancellation]() -> QCoro::Task<void> { return platform::Clock::current().pause(kPause, cancellation); };
    return environment;
}

QCoro::Task<void> perform(std::filesystem::path directory, Valid valid, Environment environment) {
    if (completed(directory)) co_return;
    const Context run = context(directory);
    require(valid());
    requireEnvironment(run, environment);
    const auto& uuid = run.preparation.binding.recoveryIdentity->physicalUUID;

    const Attempt attempt(valid, environment, run.preparation.binding.physical);
    attempt.requireGate();
    Observation first = attempt.observe(run, uuid);
    attempt.requireGate();
    auto pause = environment.pause();
    co_await std::move(pause);
    attempt.requireGate();
    Observation second = attempt.observe(run, uuid);
    attempt.requireGate();
    require(NativeOwnedDisplayObservedRetirement::sameState(first, second));

    const Receipt receipt = receiptOf(directory, run, environment, attempt.first(), {first, second});
    validate(receipt, directory, ReceiptFiles::hostUUID());
    attempt.requireGate();
    const Observation third = attempt.observe(run, uuid);
    attempt.requireGate();
    require(NativeOwnedDisplayObservedRetirement::sameState(second, third));
    require(context(directory).pins == receipt.pins);
    publish(receipt, directory);
}

Foreground foreground(uint32_t display) { return FullscreenForeground::sample(display); }

Observation observe(const Context& run, const std::string& uuid, const std::optional<Foreground>& frozen) {
    const uint32_t physical = run.preparation.binding.physical;
    const Foreground before = foreground(physical);
    if (frozen) require(before == *frozen);
    Observation read = NativeOwnedDisplayObservedRetirement::observe(run.preparation, uuid);
    NativeFullscreenAutomaticRetirement::validateRead(read, run.preparation, uuid);
    require(foreground(physical) == before);
    return read;
}

void publish(const Receipt& receipt, const std::filesystem::path& directory, const std::function<void()>& afterDurablePending) {
    const std::string bytes = ReceiptFiles::encode(receipt.toJson());
    require(bytes.size() <= ReceiptFiles::kReadLimit, JournalError::Case::bound);
    const std::string pending = std::string(PendingRetirementFiles::kPrefix) + platform::Uuid::random().string();
    platform::FileDescriptor folder;
    platform::FileDescriptor file;
    publishStep(JournalError::Case::unsafeStorage, [&] {
        folder = platform::DurableFile::openDirectory(directory);
        file = platform::DurableFile::createExclusive(folder, pending, 0600);
    });
    platform::DurableFile::writeAll(file, bytes);
    publishStep(JournalError::Case::durability, [&] { platform::DurableFile::syncFile(file); });
    platform::DurableFile::close(file);
    afterDurablePending();
    publishStep(JournalError::Case::durability,
                [&] { platform::DurableFile::renameNoReplace(folder, pending, folder, kReceiptName); });
    platform::FileDescriptor flushed;
    publishStep(JournalError::Case::unsafeStorage, [&] { flushed = platform::DurableFile::openDirectory(directory); });
    publishStep(JournalError::Case::durability, [&] { platform::DurableFile::syncDirectory(flushed); });
}

std::string signedManifestSnapshot(const std::filesystem::path& file, const std::string& expectedSHA) {
    std::optional<platform::DurableFile::OpenedFile> opened;
    publishStep(JournalError::Case::unsafeStorage, [&] { opened = platform::DurableFile::openRegular(file); });
    require(opened.has_value(), JournalError::Case::unsafeStorage);
    const auto size = opened->status.st_size;
    require(size >= 1 && static_cast<size_t>(size) <= SourceManifest::kSizeLimit, JournalError::Case::unsafeStorage);
    const std::string bytes = readToEnd(opened->descriptor.get());
    require(platform::Sha256::hex(bytes) == expectedSHA);
    validateManifest(bytes);
    return bytes;
}

}  // namespace vantoro::NativeFullscreenAutomaticRetirement
