#pragma once

// How the process ends when the engine ends it on its own (a script's quit request, the
// intentional crash of a test aid). Tests install a hook that records the request and returns,
// so none of these paths really ends a test run.
enum ProcessExitKind
{
    // exit(): exit handlers and static destructors run.
    kProcessExitNormal = 0,
    // _exit(): nothing else runs, buffered output not written by the engine is lost.
    kProcessExitImmediate = 1,
    // abort(): the abnormal-termination path of the runtime library.
    kProcessExitAbort = 2,
};

// The status a shell sees after abort() (128 + SIGABRT); what the hook receives for an abort.
constexpr int kProcessAbortStatus = 134;

using ProcessExitHook = void (*)(ProcessExitKind kind, int status);
// Null restores the real exit.
void SetProcessExitHook(ProcessExitHook hook);

// Ends the process; with a hook installed the hook runs instead and the call returns.
void PlatformExitProcess(ProcessExitKind kind, int status);
void PlatformAbortProcess();
