// The address-space reservation of large download bodies and its page-taking thread.
#include "Runtime/Export/WWWReceiveMemory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(WWWReceiveMemory, ReservationsAreAlignedAndRefuseAbsurdSizes)
{
    uint64_t size = 3 * 1024 * 1024 + 1;
    uint8_t* block = WWWReceiveMemory::Reserve(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * 1024 * 1024), 0u);
    EXPECT_EQ(size, 4u * 1024 * 1024);
    block[size - 1] = 7;
    WWWReceiveMemory::Release(block, size);

    uint64_t none = 0;
    EXPECT_EQ(WWWReceiveMemory::Reserve(none), nullptr);
    uint64_t huge = UINT64_MAX - 5;
    EXPECT_EQ(WWWReceiveMemory::Reserve(huge), nullptr);
}

TEST(WWWReceiveMemory, TakingPagesKeepsWhatTheWriterPutThereMeanwhile)
{
    const uint64_t length = 16 * 1024 * 1024;
    uint64_t size = length;
    uint8_t* block = WWWReceiveMemory::Reserve(size);
    ASSERT_NE(block, nullptr);
    {
        WWWReceiveMemory::Populator populator(block);
        ASSERT_TRUE(populator.IsRunning());
        // The writer races the thread over the same pages, in the order a download writes.
        for (uint64_t at = 0; at < length; at += 4096)
        {
            populator.Request(std::min(length, at + 8 * 1024 * 1024));
            std::memset(block + at, static_cast<int>((at / 4096) & 0xff), 4096);
        }
        // A smaller request after a larger one takes nothing back.
        populator.Request(1);
    }
    // Populating what was written already and what nothing wrote leaves both as they were.
    WWWReceiveMemory::Populate(block, 0, length);
    bool intact = true;
    for (uint64_t at = 0; at < length && intact; at += 4096)
        intact = block[at] == static_cast<uint8_t>((at / 4096) & 0xff) &&
                 block[at + 4095] == static_cast<uint8_t>((at / 4096) & 0xff);
    EXPECT_TRUE(intact);
    WWWReceiveMemory::Release(block, size);
}
