#include "platform/tasks/VirtualClock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include "platform/tasks/MainQueue.h"
#include "platform/tasks/PauseState.h"

namespace vantoro::platform {

// Start well after boot and at a fixed calendar time, so tests are repeatable.
VirtualClock::VirtualClock(std::chrono::nanoseconds outsideWaitLimit)
    : uptime_(1'000ULL * 1'000'000'000ULL),
      wallBase_(1'780'000'000'000LL),
      outsideWaits_(std::make_shared<OutsideWaitMarks>(outsideWaitLimit)) {}

int64_t VirtualClock::wallMilliseconds() const {
    return wallBase_ + static_cast<int64_t>((uptime_ + sleptNanoseconds_) / 1'000'000ULL);
}

void VirtualClock::advance(std::chrono::nanoseconds duration) {
    if (duration.count() > 0) uptime_ += static_cast<uint64_t>(duration.count());
    // A turn parked behind an outside wait may hold a pause now due; it would
    // otherwise sleep until the mark goes or its limit passes.
    resumeParkedTurns();
}

void VirtualClock::sleep(std::chrono::nanoseconds duration) {
    if (duration.count() > 0) sleptNanoseconds_ += static_cast<uint64_t>(duration.count());
}

void VirtualClock::setWallMilliseconds(int64_t milliseconds) {
    wallBase_ = milliseconds - static_cast<int64_t>((uptime_ + sleptNanoseconds_) / 1'000'000ULL);
}

std::vector<std::chrono::nanoseconds> VirtualClock::pendingDelays() const {
    std::vector<std::chrono::nanoseconds> delays;
    for (const auto& [key, state] : waiters_) {
        const uint64_t deadline = key.first;
        delays.emplace_back(deadline > uptime_ ? static_cast<int64_t>(deadline - uptime_) : 0);
    }
    return delays;
}

QCoro::Task<void> VirtualClock::pause(std::chrono::nanoseconds duration, CancellationToken token) {
    auto state = std::make_shared<PauseState>(token);
    const uint64_t deadline = uptime_ + static_cast<uint64_t>(std::max<int64_t>(0, duration.count()));
    const auto key = std::make_pair(deadline, sequence_++);
    std::weak_ptr<bool> alive = alive_;
    state->onCancelled = [this, alive, key] {
        if (alive.lock() && waiters_.erase(key) > 0) ++staleTurns_;
    };
    // The awaiter is a named local: GCC 12 mishandles temporaries inside co_await.
    PauseState::Awaiter awaiter{state, [this, key, state] {
                                    waiters_.emplace(key, state);
                                    queueTurn(kSettleRounds);
                                }};
    co_await awaiter;
}

OutsideWait VirtualClock::outsideWait() {
    const uint64_t id = outsideWaits_->take();
    return OutsideWait([marks = outsideWaits_, id, alive = std::weak_ptr<bool>(alive_), this] {
        if (!marks->release(id)) return;
        // The parked turns go on from the main thread, whichever thread saw the event.
        MainQueue::async([this, alive] {
            if (alive.lock()) resumeParkedTurns();
        });
    });
}

void VirtualClock::queueTurn(int settleRounds) {
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, settleRounds, movesSeen = timeMoves_] {
            if (alive.lock()) resumeEarliest(settleRounds, movesSeen);
        },
        Qt::QueuedConnection);
}

// One turn is queued per pause; a cancelled pause leaves its turn stale so it
// cannot move time on for a pause that has not had its own turn yet. Before a
// turn moves time forward it goes to the back of the queue a few times, so
// work that other tasks queued meanwhile runs at the present time first.
// Those rounds count from the last move of time: a turn whose rounds ran out
// in the same pass as another turn that moved time on starts them again, or
// it would jump to a later deadline before the work the first resumption
// queued has run. A turn that would move time on while an outside wait is
// marked is parked until the last mark goes or the marks' real-time limit
// passes; meanwhile the event loop sleeps until real events (the outside
// reply among them) arrive.
void VirtualClock::resumeEarliest(int settleRounds, uint64_t movesSeen) {
    if (staleTurns_ > 0) {
        --staleTurns_;
        return;
    }
    if (waiters_.empty()) return;
    const bool movesTimeOn = waiters_.begin()->first.first > uptime_;
    if (movesTimeOn && (settleRounds > 0 || movesSeen != timeMoves_)) {
        queueTurn(movesSeen == timeMoves_ ? settleRounds - 1 : kSettleRounds);
        return;
    }
    if (const auto until = movesTimeOn ? outsideWaits_->holdUntil() : std::nullopt) {
        ++parkedTurns_;
        resumeParkedTurnsAt(*until);
        return;
    }
    auto node = waiters_.extract(waiters_.begin());
    if (node.key().first > uptime_) {
        uptime_ = node.key().first;
        ++timeMoves_;
    }
    node.mapped()->fire();
}

void VirtualClock::resumeParkedTurns() {
    for (; parkedTurns_ > 0; --parkedTurns_) queueTurn(kSettleRounds);
}

// A timer already due no later will do: the turns it resumes while a mark
// still holds park again and wait for that mark's limit.
void VirtualClock::resumeParkedTurnsAt(OutsideWaitMarks::RealTime until) {
    if (parkedUntil_ && *parkedUntil_ <= until) return;
    parkedUntil_ = until;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    QTimer::singleShot(std::max(wait, std::chrono::milliseconds(0)), Qt::PreciseTimer, QCoreApplication::instance(),
                       [this, alive = std::weak_ptr<bool>(alive_), until] {
                           if (!alive.lock() || parkedUntil_ != until) return;
                           parkedUntil_.reset();
                           resumeParkedTurns();
                       });
}

}  // namespace vantoro::platform
