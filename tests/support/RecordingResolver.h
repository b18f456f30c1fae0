#pragma once

#include <string>

namespace vantoro::testing {

// A name server on 127.0.0.1 that this thread's lookups ask in place of the
// machine's: it records the name of each query and answers none. So a case
// sees that a lookup asked no resolver at all, which its answer alone cannot
// show (a name server that does not know an address answers as though it had
// never been asked). Only the C library's resolver is pointed at it: a
// lookup that does not go through it (a name service cache, systemd-resolved's
// own module) is not seen.
class RecordingResolver {
public:
    // Throws std::system_error when no socket of 127.0.0.1 can be held, and
    // std::runtime_error when the resolver cannot be set up.
    RecordingResolver();
    // Points this thread's resolver back at the machine's name servers.
    ~RecordingResolver();
    RecordingResolver(const RecordingResolver&) = delete;
    RecordingResolver& operator=(const RecordingResolver&) = delete;

    // The names asked since it was made or last taken, comma-separated (""
    // when none), each as its query has it: "localhost.", "5.5.5.127.in-addr.arpa.".
    std::string takeAsked();

private:
    int socket_ = -1;
};

}  // namespace vantoro::testing
