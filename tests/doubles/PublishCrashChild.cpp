// publish-crash-child FILE STEP SIZE
//
// Publishes FILE once with SIZE bytes of "r" through the write-once receipt
// publish and, when the publish reaches STEP ("beforeWrite", "fileSync",
// "rename" or "directorySync"), stops itself so the test can kill it at
// exactly that point. Exits 0 after a publish that did not stop, 1 on an
// error, 2 on bad arguments.
#include <csignal>
#include <cstdio>
#include <string>

#include "native/SpacesRuntime/storage/SecureStorage.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: publish-crash-child FILE STEP SIZE\n");
        return 2;
    }
    const std::string stopAt = argv[2];
    try {
        const std::string bytes(std::stoul(argv[3]), 'r');
        vantoro::SecureStorage::createOnce(argv[1], bytes, {}, [&](const std::string& step) {
            if (step == stopAt) std::raise(SIGSTOP);
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "publish-crash-child: %s\n", error.what());
        return 1;
    }
    return 0;
}
