#include "native/App/diagnostics/NativeFrameDiagnostics.h"

#include <cmath>
#include <unordered_set>

#include "native/App/diagnostics/DiagnosticAttachmentParser.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/mac/WindowInfo.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {
namespace {

std::optional<NativeFrameDiagnostics::Qualified> defaultLookup(const NativeDiagnosticFrameTarget& target) {
    return NativeFrameDiagnostics::readQualified(
        target, [] { return platform::WindowServer::copyWindowInfo(platform::WindowServer::kListAll, 0); },
        &NativeSpacesSession::diagnosticProcessEpoch);
}

const nlohmann::json* member(const nlohmann::json& entry, const char* key) {
    if (!entry.is_object()) return nullptr;
    const auto found = entry.find(key);
    return found == entry.end() ? nullptr : &*found;
}

}  // namespace

std::vector<DiagnosticWindow> NativeFrameDiagnostics::sample(const std::vector<NativeDiagnosticFrameTarget>& targets, double at,
                                                             const Lookup& lookup) {
    std::vector<DiagnosticWindow> windows;
    if (!std::isfinite(at)) return windows;
    const Lookup& read = lookup ? lookup : Lookup(defaultLookup);
    for (size_t slot = 0; slot < targets.size() && slot < maxTargets; ++slot) {
        windows.push_back(sampleOne(targets[slot], slot, at, read));
    }
    return windows;
}

DiagnosticWindow NativeFrameDiagnostics::sampleOne(const NativeDiagnosticFrameTarget& target, size_t slot, double at,
                                                   const Lookup& lookup) {
    DiagnosticWindow window;
    window.slot = static_cast<int64_t>(slot);
    window.target = DiagnosticRect{target.target.x, target.target.y, target.target.width, target.target.height};
    window.geometrySource = DiagnosticWindow::journal;
    window.targetSource = DiagnosticWindow::journal;
    window.cgSampledAt = at;
    window.ledgerPhase = static_cast<int64_t>(target.phase);
    const auto read = lookup(target);
    if (!read) {
        window.cgStatus = DiagnosticWindow::noQualifiedEntry;
        return window;
    }
    const auto number = platform::WindowInfo::number(read->entry);
    const auto pid = platform::WindowInfo::ownerPid(read->entry);
    // An entry that is not the window tells nothing about it: no bounds, no flag.
    if (number != target.window.id || pid != target.window.pid || read->epoch != target.window.processEpoch) {
        window.cgStatus = DiagnosticWindow::entryMismatch;
        return window;
    }
    window.cgActual = DiagnosticAttachmentParser::rectangle(member(read->entry, "kCGWindowBounds"));
    window.cgStatus = window.cgActual ? DiagnosticWindow::boundsRead : DiagnosticWindow::boundsUnreadable;
    window.cgOnscreen = platform::WindowInfo::isOnscreen(read->entry);
    return window;
}

std::optional<NativeFrameDiagnostics::Qualified> NativeFrameDiagnostics::readQualified(const NativeDiagnosticFrameTarget& target,
                                                                                       const ListRead& list,
                                                                                       const EpochRead& epoch) {
    const uint64_t before = epoch(target.window.pid);
    if (before == 0 || before != target.window.processEpoch) return std::nullopt;
    const auto rows = list();
    if (!rows || !rows->is_array() || rows->size() > maxListEntries) return std::nullopt;
    const auto entry = onlyEntryFor(*rows, target.window.id);
    if (!entry) return std::nullopt;
    // The owner may have ended and its pid come back while the list was read.
    if (epoch(target.window.pid) != target.window.processEpoch) return std::nullopt;
    return Qualified{*entry, before};
}

// The window's entry; none when the list as a whole is inconsistent (an
// entry without a number, number 0, a number twice) or lacks the window.
const nlohmann::json* NativeFrameDiagnostics::onlyEntryFor(const nlohmann::json& list, uint32_t window) {
    std::unordered_set<uint32_t> seen;
    const nlohmann::json* found = nullptr;
    for (const auto& row : list) {
        const auto number = platform::WindowInfo::number(row);
        if (!number || *number == 0 || !seen.insert(*number).second) return nullptr;
        if (*number == window) found = &row;
    }
    return found;
}

}  // namespace vantoro
