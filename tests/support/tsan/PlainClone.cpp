// Linked into the ThreadSanitizer build only (scripts/tsan.sh).
//
// clang 14's ThreadSanitizer intercepts clone() as if it were fork(): it
// readies its own state for the child in the child. A child made with
// CLONE_VM shares that state with the parent, which then fails the runtime's
// own check ("CHECK failed: tsan_rtl.cpp:234") and aborts the program. Qt's
// QProcess starts every child so (a vfork through clone()), and the keychain
// suites' private D-Bus and the tests' tools run through it. Such a child only
// execs: this definition, which wins over the runtime's weak one, hands every
// call straight to the C library, as glibc's own posix_spawn does unseen.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...) {
    va_list rest;
    va_start(rest, argument);
    auto* parentTid = va_arg(rest, pid_t*);
    auto* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto library = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
    return library(function, stack, flags, argument, parentTid, tls, childTid);
}
