/*
 * Checks that Remapper keeps a two-way mapping between a key, made of a file index and a local ID,
 * and an even instance ID drawn from a rising counter. IDs come either from stored mappings or
 * from a range set aside for one file and computed by arithmetic. Removal drops a mapping without
 * giving its number back, so the expected values depend on the exact order of calls within a test.
 */
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
TEST(Remapper, HandsOutEvenIDsOncePerKey)
{
    Remapper remapper;
    EXPECT_EQ(remapper.KeyToInstanceID({0, 1}), 2);
    EXPECT_EQ(remapper.KeyToInstanceID({0, 2}), 4);
    EXPECT_EQ(remapper.KeyToInstanceID({1, 1}), 6);
    EXPECT_EQ(remapper.KeyToInstanceID({0, 1}), 2);
    // A negative file index gives 0 and uses up no number, as the 8 handed out at the end shows.
    EXPECT_EQ(remapper.KeyToInstanceID({-1, 1}), 0);

    SerializedObjectKey key;
    ASSERT_TRUE(remapper.InstanceIDToKey(6, key));
    EXPECT_EQ(key, (SerializedObjectKey{1, 1}));
    EXPECT_FALSE(remapper.InstanceIDToKey(8, key));
    // A failed lookup overwrites the key, so no earlier result is left in it.
    EXPECT_EQ(key, (SerializedObjectKey{-1, 0}));

    remapper.Remove(4);
    // The ID 100 was not handed out, and removing it changes nothing.
    remapper.Remove(100);
    EXPECT_FALSE(remapper.InstanceIDToKey(4, key));
    // A removed key gets a new ID.
    EXPECT_EQ(remapper.KeyToInstanceID({0, 2}), 8);
}

TEST(Remapper, RaisedCounterIsNeverLowered)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID(10000);
    EXPECT_EQ(remapper.KeyToInstanceID({0, 1}), 10002);
    // The counter stands at 10002 by now, so this raise has no effect and 10004 follows.
    remapper.RaiseHighestInstanceID(10000);
    EXPECT_EQ(remapper.KeyToInstanceID({0, 2}), 10004);
}

TEST(Remapper, PreallocatedRange)
{
    Remapper remapper;
    remapper.RaiseHighestInstanceID(10000);
    EXPECT_EQ(remapper.KeyToInstanceID({0, 1}), 10002);
    // File 7 lists local IDs {1, 5}.
    remapper.SetPreallocatedRange(7, 5);
    // The range starts at the next even number, and an ID is that start plus twice the local ID: 5
    // gives 10014 and 1 gives 10006, whichever is asked for first.
    EXPECT_EQ(remapper.GetRangeFirst(), 10004);
    EXPECT_EQ(remapper.KeyToInstanceID({7, 5}), 10014);
    EXPECT_EQ(remapper.KeyToInstanceID({7, 1}), 10006);
    EXPECT_EQ(remapper.GetHighestInstanceID(), 10014);
    // IDs in the range are not stored as mappings, so just {0, 1} counts.
    EXPECT_EQ(remapper.GetMappedCount(), 1u);
    SerializedObjectKey key;
    // The way back is (10010 - 10004) / 2 = 3. It works although the file does not list local ID
    // 3.
    ASSERT_TRUE(remapper.InstanceIDToKey(10010, key));
    EXPECT_EQ(key, (SerializedObjectKey{7, 3}));

    // Keys of the file outside its listed IDs take mapped IDs above the range.
    const int dangling = remapper.KeyToInstanceID({7, 9});
    const int negative = remapper.KeyToInstanceID({7, -3});
    EXPECT_EQ(dangling, 10016);
    EXPECT_EQ(negative, 10018);
    ASSERT_TRUE(remapper.InstanceIDToKey(dangling, key));
    EXPECT_EQ(key, (SerializedObjectKey{7, 9}));
    // Other files use the maps.
    EXPECT_EQ(remapper.KeyToInstanceID({3, 1}), 10020);

    // Stored mappings outlive the range. The key {7, 5} loses 10014 and gets a fresh mapped ID.
    remapper.ClearPreallocatedRange();
    EXPECT_FALSE(remapper.InstanceIDToKey(10010, key));
    EXPECT_TRUE(remapper.InstanceIDToKey(dangling, key));
    EXPECT_EQ(remapper.KeyToInstanceID({7, 5}), 10022);
}

TEST(Remapper, RemoveAndCollectFile)
{
    // Needed because this test creates a real object under ID a. Collecting reports IDs with a
    // live object, so b is left out.
    EnsureObjectModelInitialized();
    Remapper remapper;
    const int a = remapper.KeyToInstanceID({2, 1});
    const int b = remapper.KeyToInstanceID({2, -4});
    const int other = remapper.KeyToInstanceID({3, 1});

    TestConcreteThing* alive = NewTestObject<TestConcreteThing>(a);
    std::set<int> loaded;
    remapper.CollectLoadedIDsOfFile(2, loaded);
    EXPECT_EQ(loaded, (std::set<int>{a}));
    DestroySingleObject(alive);

    std::vector<int> removed;
    remapper.RemoveFile(2, removed);
    // The ID b, for local ID -4, comes before a, for local ID 1, though b is the higher number.
    EXPECT_EQ(removed, (std::vector<int>{b, a}));
    SerializedObjectKey key;
    EXPECT_FALSE(remapper.InstanceIDToKey(a, key));
    EXPECT_TRUE(remapper.InstanceIDToKey(other, key));
    EXPECT_EQ(remapper.GetMappedCount(), 1u);
}
// Lookups remember the last file asked for; a file removed while remembered starts afresh.
TEST(Remapper, AFileRemovedWhileInUseStartsAfresh)
{
    Remapper remapper;
    const int first = remapper.KeyToInstanceID({4, 1});
    std::vector<int> removed;
    remapper.RemoveFile(4, removed);
    EXPECT_EQ(removed, (std::vector<int>{first}));
    // With first = 2, file 4 gets 4 here and file 5 gets 6. Asking for {4, 1} before and after
    // file 5 covers lookups with and without the file being the remembered one.
    const int again = remapper.KeyToInstanceID({4, 1});
    EXPECT_NE(again, first);
    EXPECT_EQ(remapper.KeyToInstanceID({4, 1}), again);
    EXPECT_EQ(remapper.KeyToInstanceID({5, 1}), again + 2);
    EXPECT_EQ(remapper.KeyToInstanceID({4, 1}), again);
    SerializedObjectKey key;
    ASSERT_TRUE(remapper.InstanceIDToKey(again, key));
    EXPECT_EQ(key, (SerializedObjectKey{4, 1}));
    EXPECT_EQ(remapper.GetMappedCount(), 2u);
}
// Keys live in pages freed when emptied, or past the pages' range in a hash map; either way a key
// removed and asked for again gets one new ID that both directions then agree on.
TEST(Remapper, AKeyRemovedAndAskedForAgainResolvesToOneNewID)
{
    // Small, large and negative local IDs in file 0, then another file; 1 << 21 is 2097152.
    const SerializedObjectKey keys[] = {{0, 1}, {0, 1500}, {0, 1 << 21}, {0, -7}, {3, 2}};
    for (const SerializedObjectKey& key : keys)
    {
        Remapper remapper;
        // A mapping in another file shows that the removal disturbs nothing else. It gets 2, the
        // key gets 4 and, asked for again, 6.
        const int neighbour = remapper.KeyToInstanceID({9, 1});
        const int first = remapper.KeyToInstanceID(key);
        remapper.Remove(first);
        SerializedObjectKey found;
        EXPECT_FALSE(remapper.InstanceIDToKey(first, found));
        const int again = remapper.KeyToInstanceID(key);
        EXPECT_NE(again, first);
        EXPECT_EQ(remapper.KeyToInstanceID(key), again);
        ASSERT_TRUE(remapper.InstanceIDToKey(again, found));
        EXPECT_EQ(found, key);
        EXPECT_EQ(remapper.KeyToInstanceID({9, 1}), neighbour);
        EXPECT_EQ(remapper.GetMappedCount(), 2u);

        std::vector<int> removed;
        remapper.RemoveFile(key.serializedFileIndex, removed);
        // Just the current ID is reported; the one removed earlier has left the file's entries.
        EXPECT_EQ(removed, (std::vector<int>{again}));
        remapper.Remove(neighbour);
        EXPECT_EQ(remapper.GetMappedCount(), 0u);
        // With both mappings gone, no ID page may remain.
        EXPECT_EQ(remapper.GetIDPageCount(), 0u);
    }
}
} // namespace
