#pragma once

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
    MonoGCUnsafeRegion() : m_Cookie(mono_threads_enter_gc_unsafe_region(&m_StackData)) {}
    ~MonoGCUnsafeRegion() { mono_threads_exit_gc_unsafe_region(m_Cookie, &m_StackData); }
    MonoGCUnsafeRegion(const MonoGCUnsafeRegion&) = delete;
    MonoGCUnsafeRegion& operator=(const MonoGCUnsafeRegion&) = delete;

private:
    void* m_StackData = nullptr;
    void* m_Cookie;
};
