/*
 * Exercises a byte array that either owns its storage or borrows someone else's, followed by three
 * small helpers: a string-to-int map, lower-casing and byte swapping. The array steps build on one
 * another, since each expected capacity follows from the size and capacity left by the step
 * before.
 */
#include "Runtime/Audio/AudioUtilities.h"
#include "Runtime/Utilities/LabelledByteArray.h"
#include "Runtime/Utilities/StringIntMap.h"
#include "Runtime/Utilities/StringUtility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(LabelledByteArray, OwnedAndNotOwnedStorage)
{
    LabelledByteArray array(kMemAudioData);
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    array.Assign(bytes, bytes + 5);
    EXPECT_EQ(array.Size(), 5u);
    EXPECT_EQ(array.Capacity(), 5u);
    EXPECT_TRUE(array.Owns());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.Data()) % 16, 0u);
    array.Resize(6); // doubles the capacity
    EXPECT_EQ(array.Capacity(), 10u);
    // With false the capacity becomes exactly the 30 asked for, where doubling would also have
    // started from 10.
    array.Resize(30, false);
    EXPECT_EQ(array.Capacity(), 30u);
    // 34 does not fit in 30, so the capacity doubles to 60, which Reserve(8) then leaves alone.
    array.ResizeFill(34, 0xAB);
    EXPECT_EQ(array.Data()[33], 0xAB);
    EXPECT_EQ(array.Data()[4], 5);
    array.Reserve(8); // already holds it
    EXPECT_EQ(array.Capacity(), 60u);
    array.FreeAndClear();
    EXPECT_EQ(array.Data(), nullptr);
    EXPECT_EQ(array.Size(), 0u);

    // Bytes owned elsewhere are never freed and are copied before they can grow.
    uint8_t image[4] = {9, 8, 7, 6};
    array.SetNotOwned(image, 4);
    EXPECT_FALSE(array.Owns());
    EXPECT_EQ(array.Capacity(), 4u);
    array.Free();
    EXPECT_EQ(array.Data(), image);
    array.Resize(5, false);
    EXPECT_TRUE(array.Owns());
    EXPECT_NE(array.Data(), image);
    EXPECT_EQ(std::memcmp(array.Data(), image, 4), 0);
    EXPECT_EQ(image[0], 9);
}

TEST(AudioUtilities, StringIntMapToLowerCopyAndSwapBytes)
{
    StringIntMap map;
    // Find on a missing key returns End() and inserts nothing, so two misses compare equal.
    EXPECT_EQ(map.Find("Mic"), map.Find("nothing"));
    map.At("Mic") = 3;
    EXPECT_EQ(map.At("Mic"), 3);
    EXPECT_EQ(map.At("Other"), 0); // inserted
    EXPECT_EQ(map.Size(), 2u);
    EXPECT_NE(map.Find("Other"), map.End());

    // The bytes outside ASCII pass through unchanged, so a UTF-8 sequence is not broken.
    EXPECT_EQ(ToLowerCopy("AbC-Z\xC3\x84z"), "abc-z\xC3\x84z");
    uint32_t word = 0x11223344u;
    SwapBytes32(word);
    EXPECT_EQ(word, 0x44332211u);
}
