#include "Runtime/Misc/EngineInitialization.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Engine version string reported at graphics start-up.
bool s_GraphicsInitialized = false;
} // namespace

bool InitializeEngine()
{
    Thread::mainThreadId = CurrentThreadId();
    GetMemoryManager().CreateThreadStackAllocator(kMainThreadTempAllocatorSize);
    // Classes first: the message identifiers, the manager table and the tags all look
    // classes up by name or ID.
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    GetManagerContext().InitializeClassIDs();
    RegisterDefaultTagsAndLayerMasks();
    CreateGUIClipState();
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    s_GraphicsInitialized = true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersion);
    CreateJobScheduler(GetProcessorCount());
    // The classes register their message callbacks here; the tables are built once after.
    CallClassInitFunctions();
    InitializeMessageHandlers();
    return true;
}

void CleanupEngine()
{
    if (s_GraphicsInitialized)
    {
        Shader::Cleanup();
        DestroyJobScheduler();
        s_GraphicsInitialized = false;
    }
    CallClassCleanupFunctions();
    CleanupMessageIdentifierList();
    DestroyGUIClipState();
    GetMemoryManager().ReleaseThreadStackAllocator();
}
