#include "Runtime/BaseClasses/InstanceIDTable.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
Object* FakeObject(int key)
{
    return reinterpret_cast<Object*>(static_cast<uintptr_t>(static_cast<uint32_t>(key)) * 16 + 16);
}

// The table holds exactly what the reference holds, by lookup, by size and by a full walk.
void ExpectSameContents(const InstanceIDTable& table, const std::unordered_map<int, Object*>& reference,
                        const std::vector<int>& everyKeyUsed)
{
    ASSERT_EQ(table.size(), reference.size());
    for (int key : everyKeyUsed)
    {
        const auto expected = reference.find(key);
        const auto found = table.find(key);
        if (expected == reference.end())
            ASSERT_TRUE(found == table.end()) << "key " << key << " should be gone";
        else
        {
            ASSERT_TRUE(found != table.end()) << "key " << key << " lost";
            ASSERT_EQ(found->second, expected->second) << "key " << key;
        }
    }
    size_t walked = 0;
    for (const auto& [key, object] : table)
    {
        ++walked;
        const auto expected = reference.find(key);
        ASSERT_TRUE(expected != reference.end()) << "walk found stale key " << key;
        EXPECT_EQ(object, expected->second);
    }
    EXPECT_EQ(walked, reference.size());
}

struct KeyPattern
{
    const char* name;
    std::vector<int> (*make)(int count);
};

std::vector<int> Sequential(int count)
{
    std::vector<int> keys;
    for (int i = 1; i <= count; ++i)
        keys.push_back(2 * i);
    return keys;
}

std::vector<int> CreatedAtRunTime(int count)
{
    std::vector<int> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(-10 - 2 * i);
    return keys;
}

// Every key in the same place of its group: all collide with the group they meet.
std::vector<int> OnePlaceOfEachGroup(int count)
{
    std::vector<int> keys;
    for (int i = 1; i <= count; ++i)
        keys.push_back(128 * i);
    return keys;
}

std::vector<int> Scattered(int count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> any(-2000000000, 2000000000);
    std::vector<int> keys;
    while (static_cast<int>(keys.size()) < count)
        if (const int key = any(random); key != InstanceIDTable::kEmptyKey)
            keys.push_back(key);
    return keys;
}
} // namespace

// Inserts that grow the table, erases in and out of probe chains, and keys entered again, checked
// against a reference after each round, for key sets that fill groups, share one place of every
// group, or fall anywhere.
TEST(InstanceIDTable, HoldsWhatAReferenceMapHoldsThroughInsertsErasesAndGrowth)
{
    const KeyPattern patterns[] = {{"sequential", &Sequential},
                                   {"created at run time", &CreatedAtRunTime},
                                   {"one place of each group", &OnePlaceOfEachGroup},
                                   {"scattered", &Scattered}};
    for (const KeyPattern& pattern : patterns)
    {
        SCOPED_TRACE(pattern.name);
        const std::vector<int> keys = pattern.make(6000);
        InstanceIDTable table(0);
        std::unordered_map<int, Object*> reference;
        std::mt19937 random(11);
        for (int round = 0; round < 4; ++round)
        {
            for (int key : keys)
                if (random() % 3 != 0)
                {
                    table[key] = FakeObject(key + round);
                    reference[key] = FakeObject(key + round);
                }
            ExpectSameContents(table, reference, keys);
            for (int key : keys)
                if (random() % 2 == 0)
                {
                    const auto found = table.find(key);
                    if (found != table.end())
                        table.erase(found);
                    reference.erase(key);
                }
            ExpectSameContents(table, reference, keys);
        }
        for (int key : keys)
            EXPECT_EQ(table.erase(key), reference.erase(key));
        ExpectSameContents(table, reference, keys);
        EXPECT_TRUE(table.begin() == table.end());
    }
}

// A level's objects destroyed and loaded again under the same IDs: erasing leaves no trace, so each
// pass lays the IDs out exactly as the first did into the empty table.
TEST(InstanceIDTable, ErasedKeysEnteredAgainTakeTheirFirstPlaces)
{
    InstanceIDTable table(20000);
    const std::vector<int> keys = Sequential(10000);
    std::vector<const InstanceIDTable::value_type*> firstPlaces;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int key : keys)
            table[key] = FakeObject(key);
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const InstanceIDTable::value_type* place = &*table.find(keys[i]);
            if (pass == 0)
                firstPlaces.push_back(place);
            else
                ASSERT_EQ(place, firstPlaces[i]) << "pass " << pass << " key " << keys[i];
        }
        for (int key : keys)
            table.erase(table.find(key));
        ASSERT_EQ(table.size(), 0u);
        ASSERT_TRUE(table.begin() == table.end());
    }
    EXPECT_TRUE(table.find(InstanceIDTable::kEmptyKey) == table.end());
}

// The start-up map is sized for 131072 entries; its buckets take memory only where entries land,
// and a table built or cleared over memory that held other data finds every bucket empty. Keys
// at the ends of the range and 0 are stored like any other.
TEST(InstanceIDTable, ABigTableTakesMemoryOnlyWhereEntriesLandAndStartsEmptyOverOldData)
{
    const auto threadFaults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    constexpr size_t kEntries = 0x20000;
    constexpr size_t kBytes = 2 * kEntries * sizeof(InstanceIDTable::value_type);
    {
        // Heap memory full of ones, handed back, for the next table to be given.
        void* old = AllocateWithLabel(kBytes, 64, kMemSTL);
        std::memset(old, 0xFF, kBytes);
        FreeWithLabel(old, kMemSTL);
    }
    const long before = threadFaults();
    InstanceIDTable table(kEntries);
    std::vector<int> keys = Sequential(1000);
    for (int key : {0, INT_MIN, INT_MAX, -2})
        keys.push_back(key);
    for (int key : keys)
        table[key] = FakeObject(key);
    const long faults = threadFaults() - before;
    // 1024 pages hold the buckets; the keys fill a few dozen of them. The address sanitizer keeps
    // one shadow byte per 8 bytes of the table and may fault each of those 128 pages once.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kShadowPages = static_cast<long>(kBytes / 8 / 4096);
#else
    constexpr long kShadowPages = 0;
#endif
    EXPECT_LT(faults, 200 + kShadowPages) << "of " << kBytes / 4096 << " pages";
    std::unordered_map<int, Object*> reference;
    for (int key : keys)
        reference[key] = FakeObject(key);
    ExpectSameContents(table, reference, keys);

    table.clear();
    ExpectSameContents(table, {}, keys);
    EXPECT_TRUE(table.begin() == table.end());
    for (int key : keys)
        table[key] = FakeObject(key);
    ExpectSameContents(table, reference, keys);
}
