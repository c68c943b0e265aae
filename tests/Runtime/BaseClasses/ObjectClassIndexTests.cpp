// The per-class index behind Object::FindAllDerivedObjects must list exactly what the
// instance-ID map holds, whatever order objects come and go in.
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// What a walk over the whole map finds, the way the search worked before the index.
std::vector<int> ScanMap(int classID)
{
    std::vector<int> ids;
    for (const auto& [instanceID, object] : *GetInstanceIDMap())
        if (object->IsDerivedFrom(classID))
            ids.push_back(instanceID);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<int> Indexed(int classID)
{
    std::vector<int> ids;
    const int count = Object::FindAllDerivedObjects(classID, &ids, true);
    EXPECT_EQ(count, static_cast<int>(ids.size()));
    return ids;
}

std::vector<int> IndexedPointers(int classID)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(classID, &objects, true);
    std::vector<int> ids;
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    return ids;
}

void ExpectIndexMatchesMap()
{
    // Object, EditorExtension, an abstract base, two leaves, NamedObject and an unused ID.
    for (int classID : {0, 18, 211, 212, 130, 215, 209})
    {
        const std::vector<int> scanned = ScanMap(classID);
        EXPECT_EQ(Indexed(classID), scanned) << "class " << classID;
        EXPECT_EQ(IndexedPointers(classID), scanned) << "class " << classID;
    }
}

class ObjectClassIndexing : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelInitialized(); }
};

TEST_F(ObjectClassIndexing, FollowsTheMapThroughCreationAndDestructionInAnyOrder)
{
    std::mt19937 random(7);
    std::vector<Object*> live;
    for (int round = 0; round < 400; ++round)
    {
        const unsigned roll = random() % 5;
        if (roll < 3 || live.empty())
        {
            Object* made = roll == 0   ? static_cast<Object*>(NewTestObject<TestConcreteThing>())
                           : roll == 1 ? static_cast<Object*>(NewTestObject<TestNamedAsset>())
                                       : NewTestObject<EditorExtension>();
            live.push_back(made);
        }
        else
        {
            // Any position, so removal from the middle of a class list is exercised.
            const size_t victim = random() % live.size();
            DestroySingleObject(live[victim]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
        }
        if (round % 50 == 0)
            ExpectIndexMatchesMap();
    }
    ExpectIndexMatchesMap();
    for (Object* object : live)
        DestroySingleObject(object);
    ExpectIndexMatchesMap();
}

TEST_F(ObjectClassIndexing, ObjectsFromTheLoadingThreadCountOnceTheyAreRegistered)
{
    constexpr int kLoadedID = 4442;
    auto* loaded = NewTestObject<TestConcreteThing>(kLoadedID, kCreateObjectFromNonMainThread);
    ASSERT_NE(loaded, nullptr);
    std::vector<int> ids = Indexed(212);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kLoadedID), 0);

    // Registering twice lists it once.
    Object::RegisterInstanceID(*loaded);
    Object::RegisterInstanceID(*loaded);
    ids = Indexed(212);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kLoadedID), 1);
    ExpectIndexMatchesMap();
    DestroySingleObject(loaded);
    ids = Indexed(212);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kLoadedID), 0);
}

TEST_F(ObjectClassIndexing, AnObjectThatTakesAnotherOnesIDReplacesItInTheIndexToo)
{
    constexpr int kSharedID = 4444;
    auto* first = NewTestObject<TestConcreteThing>(kSharedID);
    auto* second = NewTestObject<TestNamedAsset>(kSharedID);
    ASSERT_EQ(FindObjectByInstanceId(kSharedID), second);
    ExpectIndexMatchesMap();

    // The replaced object leaves nothing behind when it goes, and takes nothing with it.
    DestroySingleObject(first);
    EXPECT_EQ(FindObjectByInstanceId(kSharedID), second);
    ExpectIndexMatchesMap();
    std::vector<int> named = Indexed(215);
    EXPECT_EQ(std::count(named.begin(), named.end(), kSharedID), 1);
    DestroySingleObject(second);
    ExpectIndexMatchesMap();
}
} // namespace
