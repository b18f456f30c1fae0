#pragma once

// Attributes for clang's thread safety analysis (-Wthread-safety): what a
// lock guards, what a function needs held, and which types are locks. Other
// compilers see nothing.
#if defined(__clang__)
#define VANTORO_THREAD_ATTRIBUTE(attribute) __attribute__((attribute))
#else
#define VANTORO_THREAD_ATTRIBUTE(attribute)
#endif

// A type whose objects are locks ("mutex").
#define CAPABILITY(kind) VANTORO_THREAD_ATTRIBUTE(capability(kind))
// A type that holds a lock for its own lifetime.
#define SCOPED_CAPABILITY VANTORO_THREAD_ATTRIBUTE(scoped_lockable)
// A member read or written only while `lock` is held.
#define GUARDED_BY(lock) VANTORO_THREAD_ATTRIBUTE(guarded_by(lock))
// A pointer whose target is read or written only while `lock` is held.
#define PT_GUARDED_BY(lock) VANTORO_THREAD_ATTRIBUTE(pt_guarded_by(lock))
// A function its callers call with these locks held.
#define REQUIRES(...) VANTORO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// A function its callers call without these locks held, since it takes them.
#define EXCLUDES(...) VANTORO_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// A function that takes or lets go of these locks (of the object itself without arguments).
#define ACQUIRE(...) VANTORO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VANTORO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
