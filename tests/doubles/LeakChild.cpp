// leak-child MODE
//
// A sanitized program that loses memory, or misbehaves, where MODE says and
// otherwise ends with 0; the tests start it with an empty environment to see
// what the sanitizers' checks carry built in. Exits 2 on bad arguments.
//   in-main        loses an allocation while main runs
//   at-exit        a static's destructor loses what the static held, as a
//                  library thread that a static stops frees its data only on
//                  its way out (Qt's D-Bus connection thread)
//   in-fontconfig  loses a pattern fontconfig allocated (a suppressed library)
//   undefined      overflows a signed integer
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void* volatile lost = nullptr;

__attribute__((noinline)) void loseAnAllocation() {
    lost = std::malloc(24);
    lost = nullptr;
}

// Leaves no copy of a lost pointer in the stack the leak check scans.
__attribute__((noinline)) void scrubStack() {
    volatile char area[4096];
    for (volatile char& byte : area) byte = 0;
}

struct HeldUntilExit {
    ~HeldUntilExit() { held = nullptr; }
    void* volatile held = nullptr;
};

void holdUntilExit() {
    static HeldUntilExit holder;
    holder.held = std::malloc(24);
}

bool loseAFontconfigPattern() {
    void* library = ::dlopen("libfontconfig.so.1", RTLD_NOW);
    if (!library) return false;
    using CreatePattern = void* (*)();
    const auto create = reinterpret_cast<CreatePattern>(::dlsym(library, "FcPatternCreate"));
    if (!create) return false;
    lost = create();
    lost = nullptr;
    return true;
}

__attribute__((noinline)) int overflow(int value) { return value + 1; }

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode == "in-main") {
        loseAnAllocation();
    } else if (mode == "at-exit") {
        holdUntilExit();
    } else if (mode == "in-fontconfig") {
        if (!loseAFontconfigPattern()) return 1;
    } else if (mode == "undefined") {
        std::printf("%d\n", overflow(INT_MAX));
    } else {
        std::fprintf(stderr, "usage: leak-child in-main|at-exit|in-fontconfig|undefined\n");
        return 2;
    }
    scrubStack();
    return 0;
}
