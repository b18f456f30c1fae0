#include "native/App/diagnostics/NumericDiagnosticTrail.h"

#include <algorithm>

#include "native/App/diagnostics/DiagnosticPreference.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

constexpr int64_t kLagThresholdMs = 500;
constexpr double kLagSustainSeconds = 5.0;
constexpr double kLagGapSeconds = 6.0;
constexpr size_t kStagePosition = 4;
constexpr size_t kSeqPosition = 0;
constexpr size_t kMsPosition = 1;

int64_t clampArgument(int64_t value) { return std::clamp<int64_t>(value, 0, NumericDiagnosticTrail::argumentLimit); }

// The position of a trail name's suffix, or nothing for another name.
std::optional<size_t> suffixPosition(const std::string& name) {
    if (!NumericDiagnosticTrail::fields().contains(name)) return std::nullopt;
    const std::string suffix = name.substr(name.find('_') + 1);
    for (size_t position = 0; position < NumericDiagnosticTrail::suffixes.size(); ++position)
        if (suffix == NumericDiagnosticTrail::suffixes[position]) return position;
    return std::nullopt;
}

}  // namespace

NumericDiagnosticTrail::NumericDiagnosticTrail(Enabled enabled) : enabled_(std::move(enabled)) {}

NumericDiagnosticTrail::Enabled NumericDiagnosticTrail::defaultEnabled() {
    return [] { return DiagnosticPreference::enabled(platform::UserDefaults::standard()); };
}

void NumericDiagnosticTrail::note(int64_t generation, int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) {
    noteAt(platform::Clock::current().uptimeNanoseconds(), generation, stage, duration, arg0, arg1);
}

void NumericDiagnosticTrail::noteAt(uint64_t uptimeNanoseconds, int64_t generation, int64_t stage, int64_t duration, int64_t arg0,
                                    int64_t arg1) {
    if (!enabled_()) return;
    const Values values{session_,           std::max<int64_t>(generation, 0), stage, clampArgument(duration), clampArgument(arg0),
                        clampArgument(arg1)};
    // A repeated event is recorded once, even after its row left the trail.
    if (const auto found = last_.find(stage); found != last_.end() && found->second == values) return;
    last_[stage] = values;
    ++sequence_;
    ++revision_;
    if (rows_.size() == rowLimit) rows_.pop_front();
    const auto milliseconds = static_cast<int64_t>(uptimeNanoseconds / 1'000'000);
    rows_.push_back({sequence_, milliseconds, values[0], values[1], values[2], values[3], values[4], values[5]});
}

void NumericDiagnosticTrail::beginSession() {
    ++session_;
    lagSince_.reset();
    lagLast_.reset();
    lastButtonReport.reset();
    lagIssued_ = false;
    note(0, 1, 0, 0, 0);
}

std::map<std::string, int64_t> NumericDiagnosticTrail::snapshot() const {
    std::map<std::string, int64_t> fields;
    for (size_t row = 0; row < rows_.size(); ++row)
        for (size_t position = 0; position < suffixes.size(); ++position) fields[fieldName(row, position)] = rows_[row][position];
    return fields;
}

bool NumericDiagnosticTrail::sustainedLag(double now, int64_t lag) {
    if (lag < kLagThresholdMs) {
        lagSince_.reset();
        lagLast_ = now;
        return false;
    }
    if (!lagLast_ || now - *lagLast_ > kLagGapSeconds || !lagSince_) lagSince_ = now;
    bool answer = false;
    if (!lagIssued_ && now - *lagSince_ >= kLagSustainSeconds) {
        lagIssued_ = true;
        answer = true;
    }
    lagLast_ = now;
    return answer;
}

std::string NumericDiagnosticTrail::fieldName(size_t row, size_t position) {
    return "trail" + std::to_string(row) + "_" + suffixes[position];
}

const std::set<std::string>& NumericDiagnosticTrail::fields() {
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (size_t row = 0; row < rowLimit; ++row)
            for (size_t position = 0; position < suffixes.size(); ++position) all.insert(fieldName(row, position));
        return all;
    }();
    return names;
}

bool NumericDiagnosticTrail::validSnapshot(const std::map<std::string, int64_t>& fields) {
    int64_t previousSeq = -1;
    int64_t previousMs = -1;
    bool absentSeen = false;
    for (size_t row = 0; row < rowLimit; ++row) {
        Row values{};
        size_t present = 0;
        for (size_t position = 0; position < suffixes.size(); ++position) {
            if (const auto found = fields.find(fieldName(row, position)); found != fields.end()) {
                values[position] = found->second;
                ++present;
            }
        }
        if (present == 0) {
            absentSeen = true;
            continue;
        }
        if (absentSeen || present != suffixes.size()) return false;
        if (values[kSeqPosition] <= previousSeq || values[kMsPosition] < previousMs) return false;
        if (values[kStagePosition] < 1 || values[kStagePosition] > 11) return false;
        previousSeq = values[kSeqPosition];
        previousMs = values[kMsPosition];
    }
    return true;
}

bool NumericDiagnosticTrail::validValue(const std::string& name, int64_t value) {
    const auto position = suffixPosition(name);
    if (!position || value < 0) return false;
    return value <= (*position <= 3 ? counterLimit : argumentLimit);
}

}  // namespace vantoro
