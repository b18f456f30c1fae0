#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/mac/EventMonitorToken.h"
#include "platform/types/InputEvent.h"

namespace vantoro {

// The capture's one pair of input monitors over the owner's input (a local
// and a global one), and who removes it. A pair is installed either for the
// capture start, which leaves it standing for the stop that follows, or for a
// claim: the operation that installed it holds the claim, and the claim's end
// removes that pair, unless another already ended it. Main thread only.
class LocalInputWatch {
public:
    using Handler = std::function<void(const platform::InputEvent&)>;
    // The pair standing, kept out of the header.
    struct Pair;

    // One operation's hold on the pair. A claim made over a pair that
    // already stood holds nothing and removes nothing.
    class Claim {
    public:
        Claim() = default;
        // A hold on `pair` as installed under `serial`.
        Claim(std::weak_ptr<Pair> pair, uint64_t serial) : pair_(std::move(pair)), serial_(serial) {}
        ~Claim() { end(); }
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&& other) noexcept;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

        bool holds() const { return serial_ != 0; }
        // Removes the held pair if it still stands; the claim then holds nothing.
        void end();
        // Lets go of the pair without removing it: it stands, held by no one,
        // until a later operation adopts or ends it.
        void keep() { serial_ = 0; }

    private:
        std::weak_ptr<Pair> pair_;
        uint64_t serial_ = 0;
    };

    LocalInputWatch();
    // Removes the pair standing, whoever holds it.
    ~LocalInputWatch();
    LocalInputWatch(const LocalInputWatch&) = delete;
    LocalInputWatch& operator=(const LocalInputWatch&) = delete;

    // Some monitor stands.
    bool standing() const;
    // Both monitors stand (the system refuses one under a fault).
    bool complete() const;
    // The start's watch: whatever stood is removed and a pair for events of
    // `mask` stands, held by no one.
    void replace(uint64_t mask, Handler handler);
    // A pair for events of `mask` installed for the claim when none stands.
    [[nodiscard]] Claim claim(uint64_t mask, Handler handler);
    // The pair standing, handed to a new claim (nothing held when none stands).
    [[nodiscard]] Claim adopt();
    // Removes the pair standing, whoever holds it.
    void end();

private:
    std::shared_ptr<Pair> pair_;
};

}  // namespace vantoro
