#include "Runtime/Misc/EngineInitialization.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Engine version string reported at graphics start-up.
const char* const kEngineVersion = "3.5.6f4";
bool s_GraphicsInitialized = false;
} // namespace

bool InitializeEngine()
{
    Thread::mainThreadId = CurrentThreadId();
    GetMemoryManager().CreateThreadStackAllocator(kMainThreadTempAllocatorSize);
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    s_GraphicsInitialized = true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersion);
    CreateJobScheduler();
    return true;
}

void CleanupEngine()
{
    if (s_GraphicsInitialized)
    {
        DestroyJobScheduler();
        s_GraphicsInitialized = false;
    }
    GetMemoryManager().ReleaseThreadStackAllocator();
}
