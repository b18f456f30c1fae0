#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace vantoro {

// The short memory of the current browser session that every diagnostic
// report carries: the newest 20 rows of eight integers (seq, ms, session,
// generation, stage, duration, arg0, arg1), and nothing else. One instance,
// owned by the capture controller, main thread only.
class NumericDiagnosticTrail {
public:
    using Row = std::array<int64_t, 8>;
    using Enabled = std::function<bool()>;
    static constexpr size_t rowLimit = 20;
    static constexpr int64_t argumentLimit = 1'000'000;
    static constexpr int64_t counterLimit = 9'999'999'999'999;
    static constexpr std::array<const char*, 8> suffixes{"seq",   "ms",       "session", "generation",
                                                         "stage", "duration", "arg0",    "arg1"};

    // `enabled` is asked before every append; by default it reads the
    // numeric-diagnostics preference from the standard user defaults.
    explicit NumericDiagnosticTrail(Enabled enabled = defaultEnabled());
    static Enabled defaultEnabled();

    // Appends one row unless recording is off or the stage's last recorded
    // values were exactly these; duration and arguments are clamped to
    // 0...argumentLimit, a negative generation is stored as 0.
    void note(int64_t generation, int64_t stage, int64_t duration, int64_t arg0, int64_t arg1);
    // The same, with the row's time (uptime) read by the caller: a row whose
    // duration runs up to that moment shows the moment it was measured at.
    void noteAt(uint64_t uptimeNanoseconds, int64_t generation, int64_t stage, int64_t duration, int64_t arg0, int64_t arg1);
    // A new browser session: the lag episode ends and stage 1 is noted.
    void beginSession();
    // "trail<i>_<suffix>" for every retained row, row 0 the oldest.
    std::map<std::string, int64_t> snapshot() const;
    // True at most once per session: when a lag of at least 500 ms has lasted
    // at least 5 s, with observations no more than 6 s apart. `now` is
    // uptime in seconds; recording need not be on.
    bool sustainedLag(double now, int64_t lag);

    // The 160 field names.
    static const std::set<std::string>& fields();
    // Whether the trail names among `fields` form a well-made snapshot:
    // complete rows from row 0 on, seq rising, ms never falling, stage 1...11.
    static bool validSnapshot(const std::map<std::string, int64_t>& fields);
    // Whether one trail field is acceptable: a trail name, at least 0, at
    // most counterLimit for seq/ms/session/generation and argumentLimit otherwise.
    static bool validValue(const std::string& name, int64_t value);
    static std::string fieldName(size_t row, size_t position);

    const std::deque<Row>& rows() const { return rows_; }
    int64_t sequence() const { return sequence_; }
    int64_t session() const { return session_; }
    // Read and written by the periodic and button reports.
    int64_t revision() const { return revision_; }
    int64_t flushed = 0;
    std::optional<double> lastButtonReport;
    bool isEnabled() const { return enabled_(); }

private:
    using Values = std::array<int64_t, 6>;

    Enabled enabled_;
    std::deque<Row> rows_;
    int64_t sequence_ = 0;
    int64_t session_ = 0;
    std::optional<double> lagSince_;
    std::optional<double> lagLast_;
    bool lagIssued_ = false;
    std::map<int64_t, Values> last_;
    int64_t revision_ = 0;
};

}  // namespace vantoro
