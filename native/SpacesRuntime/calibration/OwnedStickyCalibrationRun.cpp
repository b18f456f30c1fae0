#include "native/SpacesRuntime/calibration/OwnedStickyCalibrationRun.h"

#include <mutex>
#include <variant>

#include <QCoro/QCoroTimer>
#include <QProcess>

#include "native/SpacesRuntime/NativeOwnedDisplayOwnerAbsence.h"
#include "native/SpacesRuntime/calibration/CalibrationChildEvidence.h"
#include "native/SpacesRuntime/calibration/CalibrationCommand.h"
#include "native/SpacesRuntime/calibration/CalibrationStage.h"
#include "native/SpacesRuntime/display/NativeOwnedStickyCalibration.h"
#include "native/SpacesRuntime/display/OwnedStickyCalibrationFailure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/process/CodeIdentity.h"
#include "platform/files/Directories.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro::OwnedStickyCalibrationRun {
namespace {

using Steady = std::chrono::steady_clock;

constexpr qint64 kLineLimit = 65'536;
// How often the parent looks at its child's output and state.
constexpr std::chrono::milliseconds kPollPeriod{20};

std::mutex evidenceMutex;
std::optional<std::string> storedEvidence;

void remember(const CalibrationChildEvidence& evidence) {
    std::lock_guard lock(evidenceMutex);
    try {
        storedEvidence = platform::JsonWriter::canonical(evidence.toJson());
    } catch (const std::exception&) {
        storedEvidence.reset();
    }
}

// The child did something a calibration child does not: it is ended by force.
struct Misbehaved {};

// How the parent lets its child go.
enum class Ending { exitCommand, kill };

class ChildRun {
public:
    ChildRun(uint32_t display, std::function<bool()> valid) : display_(display), valid_(std::move(valid)) {}

    QCoro::Task<CalibrationSamples> run() {
        NativeOwnedStickyCalibration::childStarted();
        if (!launch()) {
            NativeOwnedStickyCalibration::childNotStarted();
            remember(evidence_);
            throw OwnedStickyCalibrationFailure(OwnedStickyCalibrationFailure::Case::unavailable);
        }
        std::optional<CalibrationSamples> samples;
        bool misbehaved = false;
        try {
            samples = co_await exchange();
        } catch (const Misbehaved&) {
            misbehaved = true;
        }
        const bool clean = co_await end(misbehaved ? Ending::kill : Ending::exitCommand);
        remember(evidence_);
        if (!clean) throw OwnedStickyCalibrationFailure(OwnedStickyCalibrationFailure::Case::cleanupRequired);
        if (!samples || !valid_()) throw NativeSpaceFailure(NativeSpaceFailure::Case::cancelled);
        co_return *samples;
    }

private:
    bool launch() {
        process_.setProgram(QString::fromStdString(platform::Directories::executable().string()));
        process_.setArguments({QStringLiteral("--owned-sticky-calibration-child")});
        process_.setStandardErrorFile(QProcess::nullDevice());
        launched_ = Steady::now();
        process_.start(QIODevice::ReadWrite);
        if (!process_.waitForStarted(static_cast<int>(std::chrono::milliseconds(kLineTimeout).count()))) return false;
        pid_ = static_cast<int32_t>(process_.processId());
        birth_ = VTNativeSpaceBridge::processEpoch(pid_);
        return pid_ > 0;
    }

    // Ready, the calibration, closed. Nothing when `valid` failed before the
    // calibration began.
    QCoro::Task<std::optional<CalibrationSamples>> exchange() {
        identify(expect<CalibrationStage::Ready>(co_await nextStage()));
        if (!valid_()) co_return std::nullopt;
        send(CalibrationCommand{CalibrationCommand::Calibrate{display_}});
        CalibrationSamples samples;
        samples.fixture = expect<CalibrationStage::Opened>(co_await nextStage()).window;
        samples.normalBefore = co_await nextSample(CalibrationStage::SampleKind::normalBefore, samples.fixture);
        samples.sticky = co_await nextSample(CalibrationStage::SampleKind::sticky, samples.fixture);
        samples.normalAfter = co_await nextSample(CalibrationStage::SampleKind::normalAfter, samples.fixture);
        expect<CalibrationStage::Closed>(co_await nextStage());
        co_return samples;
    }

    // The child must be the process the parent started, born as it says,
    // running this very code.
    void identify(const CalibrationStage::Ready& ready) {
        const auto code = platform::CodeIdentity::ofProcess(pid_);
        const auto own = platform::CodeIdentity::ofThisProcess();
        const bool sameCode = code && own && *code == *own;
        evidence_.process = CalibrationChildEvidence::Process{pid_, birth_, code.value_or(""), sameCode};
        if (ready.pid != pid_ || ready.birth != birth_ || birth_ == 0 || !sameCode) throw Misbehaved{};
    }

    template <typename Stage>
    static Stage expect(const CalibrationStage& stage) {
        const auto* expected = std::get_if<Stage>(&stage.value);
        if (!expected) throw Misbehaved{};
        return *expected;
    }

    QCoro::Task<OwnedStickyFixtureSample> nextSample(CalibrationStage::SampleKind kind, Window fixture) {
        const auto sampled = expect<CalibrationStage::Sampled>(co_await nextStage());
        if (sampled.kind != kind || sampled.sample.tags.window != fixture) throw Misbehaved{};
        co_return sampled.sample;
    }

    QCoro::Task<CalibrationStage> nextStage() {
        const auto deadline = Steady::now() + kLineTimeout;
        while (!process_.canReadLine()) {
            if (process_.bytesAvailable() > kLineLimit || process_.state() == QProcess::NotRunning || Steady::now() >= deadline) {
                throw Misbehaved{};
            }
            co_await QCoro::sleepFor(kPollPeriod);
        }
        QByteArray line = process_.readLine(kLineLimit);
        if (line.endsWith('\n')) line.chop(1);
        try {
            CalibrationStage stage = CalibrationStage::fromLine(std::string_view(line.constData(), line.size()));
            evidence_.stages.push_back({stage.name(), elapsedSeconds()});
            co_return stage;
        } catch (const std::exception&) {
            throw Misbehaved{};
        }
    }

    void send(const CalibrationCommand& command) {
        const std::string line = command.toLine();
        process_.write(line.data(), static_cast<qint64>(line.size()));
    }

    double elapsedSeconds() const { return std::chrono::duration<double>(Steady::now() - launched_).count(); }

    // Ends the child and proves it gone; true when it ended cleanly (status 0
    // after the exit command) and its absence is proven. Keeps the
    // process-wide state.
    QCoro::Task<bool> end(Ending ending) {
        if (process_.state() != QProcess::NotRunning) {
            if (ending == Ending::exitCommand) {
                send(CalibrationCommand{CalibrationCommand::Exit{}});
                evidence_.exit.afterExitCommand = true;
            } else {
                process_.kill();
            }
        }
        if (!co_await finished()) {
            process_.kill();
            co_await finished();
        }
        recordExit();
        const bool absent = co_await proveAbsent();
        if (evidence_.exit.kind == CalibrationChildEvidence::ExitKind::notSeen || !absent) {
            NativeOwnedStickyCalibration::childNotProvenGone();
            co_return false;
        }
        const bool clean = evidence_.exit.kind == CalibrationChildEvidence::ExitKind::exited && evidence_.exit.status == 0 &&
                           evidence_.exit.afterExitCommand;
        NativeOwnedStickyCalibration::childEnded(clean ? NativeOwnedStickyCalibration::ChildEnd::cleanExitAfterCommand
                                                       : NativeOwnedStickyCalibration::ChildEnd::otherwise);
        co_return clean;
    }

    QCoro::Task<bool> finished() {
        const auto deadline = Steady::now() + kLineTimeout;
        while (process_.state() != QProcess::NotRunning && Steady::now() < deadline) co_await QCoro::sleepFor(kPollPeriod);
        co_return process_.state() == QProcess::NotRunning;
    }

    void recordExit() {
        if (process_.state() != QProcess::NotRunning) return;
        const bool exited = process_.exitStatus() == QProcess::NormalExit;
        evidence_.exit.kind = exited ? CalibrationChildEvidence::ExitKind::exited : CalibrationChildEvidence::ExitKind::signalled;
        evidence_.exit.status = exited ? process_.exitCode() : 0;
        evidence_.exit.elapsedSeconds = elapsedSeconds();
    }

    QCoro::Task<bool> proveAbsent() {
        for (int pass = 1; pass <= kAbsencePasses; ++pass) {
            evidence_.absencePasses = pass;
            try {
                NativeOwnedDisplayOwnerAbsence::validate(NativeOwnedDisplayOwnerAbsence::read(pid_, birth_), pid_, birth_);
                evidence_.absenceProven = true;
                co_return true;
            } catch (const JournalError&) {
            }
            co_await QCoro::sleepFor(kAbsencePause);
        }
        co_return false;
    }

    uint32_t display_;
    std::function<bool()> valid_;
    QProcess process_;
    Steady::time_point launched_;
    int32_t pid_ = 0;
    uint64_t birth_ = 0;
    CalibrationChildEvidence evidence_;
};

}  // namespace

QCoro::Task<CalibrationSamples> run(uint32_t display, std::function<bool()> valid) {
    ChildRun child(display, std::move(valid));
    co_return co_await child.run();
}

std::optional<std::string> lastEvidence() {
    std::lock_guard lock(evidenceMutex);
    return storedEvidence;
}

}  // namespace vantoro::OwnedStickyCalibrationRun
