#pragma once

#include <cstdint>
#include <optional>

namespace vantoro {

// Which stream the capture started last and whether the capture framework
// itself has ended it, so the stop path knows when a stream cannot be
// stopped any more and its queues must be drained instead. Kept under the
// stream slot's lock.
template <typename Identity>
struct CaptureTerminalStreamState {
    struct Binding {
        Identity identity{};
        int64_t generation = 0;
        bool operator==(const Binding&) const = default;
    };

    std::optional<Binding> current;
    std::optional<Binding> terminal;
    std::optional<Binding> systemStop;
    bool startCompleted = false;

    // A new stream: nothing of the previous one is remembered.
    void bind(Identity identity, int64_t generation) { *this = {Binding{identity, generation}, {}, {}, false}; }
    bool isCurrent(Identity identity) const { return current && current->identity == identity; }
    // The first completion of the current stream's start; an error that means
    // the stream never ran (system stop, failed start) makes it terminal.
    void noteStartCompleted(const Binding& binding, bool streamEnded) {
        if (startCompleted || current != binding) return;
        startCompleted = true;
        if (streamEnded) terminal = binding;
    }
    // The system stopped the current stream while it ran.
    void noteSystemStop(Identity identity) {
        if (!isCurrent(identity)) return;
        terminal = current;
        systemStop = current;
    }
    // Forgets the stream once it was stopped or drained; `startCompleted` stays.
    void clear(Identity identity) {
        if (!isCurrent(identity)) return;
        current.reset();
        terminal.reset();
        systemStop.reset();
    }
    bool isTerminal(Identity identity) const { return isCurrent(identity) && terminal == current; }
    bool proven(const Binding& binding) const { return current == binding && terminal == binding; }
};

}  // namespace vantoro
