#include "Platform/UIKit/ProcessExit.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<ProcessExitHook> s_ExitHook{nullptr};
} // namespace

void SetProcessExitHook(ProcessExitHook hook)
{
    s_ExitHook = hook;
}

void PlatformExitProcess(ProcessExitKind kind, int status)
{
    if (ProcessExitHook hook = s_ExitHook.load())
    {
        hook(kind, kind == kProcessExitAbort ? kProcessAbortStatus : status);
        return;
    }
    switch (kind)
    {
    case kProcessExitNormal:
        std::exit(status);
    case kProcessExitImmediate:
        // The console is written through stdio; what it holds is the last thing a reader sees.
        std::fflush(stdout);
        _exit(status);
    case kProcessExitAbort:
        std::abort();
    }
}

void PlatformAbortProcess()
{
    PlatformExitProcess(kProcessExitAbort, kProcessAbortStatus);
}
