#include "native/SpacesRuntime/census/NativeDesktopCensusDiscovery.h"

#include <algorithm>
#include <memory>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/census/NativeDesktopCensusCoverage.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"

namespace vantoro::NativeDesktopCensusDiscovery {
namespace {

void requireValid(const Valid& valid, const platform::CancellationToken& cancellation) {
    NativeSpaceFailure::require(!cancellation.isCancelled() && valid(), NativeSpaceFailure::Case::cancelled);
}

void require(bool condition) { NativeSpaceFailure::require(condition, NativeSpaceFailure::Case::identityChanged); }

bool isSpaceOfDisplay(const Snapshot& snapshot, uint64_t id, uint32_t display) {
    return std::any_of(snapshot.spaces.begin(), snapshot.spaces.end(),
                       [&](const Space& space) { return space.id == id && space.display == display; });
}

// The fresh observation must show the same Spaces and memberships as the one
// the census was admitted on.
void requireAgreement(const RawSpaceObservation& fresh, const RawSpaceObservation& admission) {
    fresh.snapshot(admission);
    require(fresh.spaces == admission.spaces && fresh.validated() == admission.validated());
}

Snapshot censusOf(const RawSpaceObservation& fresh, const Snapshot& finalSnapshot) {
    Snapshot result{fresh.spaces, {}};
    for (const auto& [window, spaces] : fresh.validated()) {
        if (finalSnapshot.membership.count(window)) result.membership.emplace(window, spaces);
    }
    return result;
}

// Visits every desktop but the current one and returns; the last reading is
// the census snapshot taken back on the original desktop.
QCoro::Task<Snapshot> visitDesktops(NativeSpaceAdapter& adapter, const std::filesystem::path& directory,
                                    NativeDesktopCensusCoverage& coverage, Valid valid,
                                    platform::CancellationToken cancellation) {
    // Its journal appears with the first press: a census refused before it
    // showed anything leaves nothing that could hold the run.
    RestoreDesktopVisit navigator(std::make_shared<NativeDesktopVisitAdapter>(adapter), directory, coverage.display(),
                                  DesktopVisitJournal::kCensusVisits, false, RunRetirementReceipts::check(),
                                  RestoreDesktopVisit::JournalCreation::atFirstPress);
    for (const uint64_t desktop : coverage.desktops()) {
        if (desktop == coverage.original()) continue;
        requireValid(valid, cancellation);
        co_await navigator.select(desktop, false, valid, cancellation);
        coverage.record(desktop, adapter);
    }
    requireValid(valid, cancellation);
    Snapshot back = co_await navigator.select(coverage.original(), false, valid, cancellation);
    coverage.record(coverage.original(), adapter);
    co_return back;
}

QCoro::Task<Snapshot> discover(NativeSpaceAdapter& adapter, std::filesystem::path directory, uint32_t display, Valid valid,
                               platform::CancellationToken cancellation) {
    // The run's journal exists before anything is visited, as every run's does.
    DurableJournal(directory, JournalOpening::createIfMissing, RunRetirementReceipts::check());
    Snapshot finalSnapshot = adapter.snapshot();
    if (!adapter.admissionRaw()) throw NativeSpaceFailure(NativeSpaceFailure::Case::unsupported);
    const RawSpaceObservation admission = *adapter.admissionRaw();
    admission.validated();
    const uint64_t original = adapter.currentSpace(display);
    JournalError::require(isSpaceOfDisplay(finalSnapshot, original, display), JournalError::Case::invalidProof);
    NativeDesktopCensusCoverage coverage(finalSnapshot, display, original);
    coverage.record(original, adapter);

    const auto desktops = coverage.desktops();
    const bool needsPress = std::any_of(desktops.begin(), desktops.end(), [&](uint64_t id) { return id != original; });
    if (needsPress) finalSnapshot = co_await visitDesktops(adapter, directory, coverage, valid, cancellation);

    const RawSpaceObservation fresh = adapter.rawObservation({});
    requireAgreement(fresh, admission);
    require(adapter.currentSpace(display) == original);
    require(coverage.complete());
    adapter.requireCompleteDesktopCensus(display);
    requireValid(valid, cancellation);
    const auto required = coverage.requiredWindows();
    require(
        std::includes(adapter.actionableWindows().begin(), adapter.actionableWindows().end(), required.begin(), required.end()));
    co_return censusOf(fresh, finalSnapshot);
}

}  // namespace

QCoro::Task<Snapshot> run(NativeSpaceAdapter& adapter, std::filesystem::path directory, uint32_t display, Valid valid,
                          platform::CancellationToken cancellation) {
    requireValid(valid, cancellation);
    adapter.beginDesktopCensus();
    try {
        co_return co_await discover(adapter, std::move(directory), display, std::move(valid), cancellation);
    } catch (...) {
        adapter.discardDesktopCensus();
        throw;
    }
}

QCoro::Task<Snapshot> discoverExistingDesktopCensus(NativeSpaceAdapter& adapter, std::filesystem::path directory,
                                                    uint32_t display, Valid valid, platform::CancellationToken cancellation) {
    adapter.requireEffects();
    SpaceWriterLock lock;
    lock.acquire(directory, false);
    co_return co_await run(adapter, std::move(directory), display, std::move(valid), cancellation);
}

}  // namespace vantoro::NativeDesktopCensusDiscovery
