#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Threads/JobScheduler.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

// In a process of its own: the engine's start and clean-up register and clean up every class and
// leave the registry and the main thread as a player's, which later cases of the program do not
// expect.
TEST(EngineInitialization, MainThreadAllocatorAndJobScheduler)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture log;
        std::thread([] {
            // The thread that initialises the engine becomes the main thread.
            ASSERT_TRUE(InitializeEngine());
            EXPECT_TRUE(IsCurrentThread(Thread::mainThreadId));
            StackAllocator* stack = GetMemoryManager().GetThreadStackAllocator();
            ASSERT_NE(stack, nullptr);
            EXPECT_EQ(stack->GetReservedBytes(), kMainThreadTempAllocatorSize);

            ASSERT_TRUE(InitializeEngineGraphics());
            ASSERT_TRUE(InitializeEngineGraphics()); // runs once
            EXPECT_EQ(GetJobScheduler().GetWorkerCount(), GetProcessorCount() - 1);
            EXPECT_EQ(GetJobScheduler().GetGroupCount(), 4);
            CleanupEngine();
            EXPECT_EQ(GetMemoryManager().GetThreadStackAllocator(), nullptr);
        }).join();
        EXPECT_EQ(log.CountInConsole("Initialize engine version: 3.5.6f4\n"), 1);
        Thread::mainThreadId = CurrentThreadId();
    });
}
