#pragma once

#include "Runtime/Utilities/AddressSanitizer.h"

// Exported by the runtime library, declared in a header it does not install.
extern "C" void* mono_threads_enter_gc_unsafe_region(void** stackData);
extern "C" void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackData);

// Engine internal calls run GC-unsafe already (AddScriptingInternalCall), but native code can
// still be reached in the runtime's GC-safe state (calls registered through the runtime's plain
// registration, code behind a blocking wait). Runtime calls that neither leave that state
// themselves nor tolerate it (allocations that may collect, attribute reads that take the
// runtime's own locks, which abort the runtime when contended there) run inside one of these.
// Nesting is allowed, and from the GC-unsafe state it changes nothing.
class MonoGCUnsafeRegion
{
public:
#if TOVAK_ADDRESS_SANITIZER
    MonoGCUnsafeRegion() : m_Cookie(Enter()) {}
    ~MonoGCUnsafeRegion() { Exit(m_Cookie); }
#else
    MonoGCUnsafeRegion() : m_Cookie(mono_threads_enter_gc_unsafe_region(&m_StackData)) {}
    ~MonoGCUnsafeRegion() { mono_threads_exit_gc_unsafe_region(m_Cookie, &m_StackData); }
#endif
    MonoGCUnsafeRegion(const MonoGCUnsafeRegion&) = delete;
    MonoGCUnsafeRegion& operator=(const MonoGCUnsafeRegion&) = delete;

private:
#if TOVAK_ADDRESS_SANITIZER
    // Each transition copies the native stack from the runtime's own frames up to the address it
    // is given. Under the sanitizer a field of this object is a poor bound: the copy would end in
    // the redzone kept below it in the caller's frame, and with a fake stack (use-after-return
    // checks) the field is not on the thread's stack at all. A local of an uninstrumented frame
    // below the caller bounds the copy instead.
    [[gnu::noinline, gnu::no_sanitize_address]] static void* Enter()
    {
        void* stackData = nullptr;
        return mono_threads_enter_gc_unsafe_region(&stackData);
    }
    [[gnu::noinline, gnu::no_sanitize_address]] static void Exit(void* cookie)
    {
        void* stackData = nullptr;
        mono_threads_exit_gc_unsafe_region(cookie, &stackData);
    }
#else
    void* m_StackData = nullptr;
#endif
    void* m_Cookie;
};
