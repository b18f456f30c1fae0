#include "native/App/capture/input/LocalInputWatch.h"

#include <utility>

#include "platform/mac/EventMonitors.h"

namespace vantoro {

// The pair standing and its serial, which tells a claim whether the pair it
// installed is still the one standing.
struct LocalInputWatch::Pair {
    std::optional<platform::EventMonitorToken> local;
    std::optional<platform::EventMonitorToken> global;
    uint64_t serial = 0;
    uint64_t lastSerial = 0;

    void remove() {
        if (local) platform::EventMonitors::remove(*local);
        local.reset();
        if (global) platform::EventMonitors::remove(*global);
        global.reset();
        serial = 0;
    }
    void install(uint64_t mask, const Handler& handler) {
        global = platform::EventMonitors::addGlobal(mask, handler);
        local = platform::EventMonitors::addLocal(mask, handler);
        serial = ++lastSerial;
    }
};

LocalInputWatch::Claim::Claim(Claim&& other) noexcept : pair_(std::move(other.pair_)), serial_(std::exchange(other.serial_, 0)) {}

LocalInputWatch::Claim& LocalInputWatch::Claim::operator=(Claim&& other) noexcept {
    if (this == &other) return *this;
    end();
    pair_ = std::move(other.pair_);
    serial_ = std::exchange(other.serial_, 0);
    return *this;
}

void LocalInputWatch::Claim::end() {
    const auto pair = pair_.lock();
    if (pair && serial_ != 0 && pair->serial == serial_) pair->remove();
    serial_ = 0;
}

LocalInputWatch::LocalInputWatch() : pair_(std::make_shared<Pair>()) {}

LocalInputWatch::~LocalInputWatch() { end(); }

bool LocalInputWatch::standing() const { return pair_->local || pair_->global; }

bool LocalInputWatch::complete() const { return pair_->local && pair_->global; }

void LocalInputWatch::replace(uint64_t mask, Handler handler) {
    pair_->remove();
    pair_->install(mask, handler);
}

LocalInputWatch::Claim LocalInputWatch::claim(uint64_t mask, Handler handler) {
    if (standing()) return Claim();
    pair_->install(mask, handler);
    return Claim(pair_, pair_->serial);
}

LocalInputWatch::Claim LocalInputWatch::adopt() {
    if (!standing()) return Claim();
    return Claim(pair_, pair_->serial);
}

void LocalInputWatch::end() { pair_->remove(); }

}  // namespace vantoro
