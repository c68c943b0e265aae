/*
 * Covers the base layer of the object model: named objects, class registration, managers, the
 * table of manager slots and a bit array. The object tests need the object model initialised
 * first, which their fixture does, while the bit array test runs without it. The manager table is
 * global state shared between tests, so a test that fills slots must leave them empty again.
 */
#include "Runtime/BaseClasses/BitArray.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/VectorCacheWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class BaseClasses : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelInitialized(); }
};
} // namespace

TEST_F(BaseClasses, NamedObjectKeepsItsStringForTheSameName)
{
    TestNamedAsset* asset = NewTestObject<TestNamedAsset>();
    EXPECT_STREQ(asset->GetName(), "");
    asset->SetName("Crate");
    const char* stored = asset->GetName();
    // The temporary string has the same text at another address, so an unchanged pointer
    // afterwards means the texts were compared and the stored string was kept.
    asset->SetName(std::string("Crate").c_str());
    EXPECT_EQ(asset->GetName(), stored);
    asset->SetName("Barrel");
    EXPECT_STREQ(asset->GetName(), "Barrel");
    // A null name is accepted and stored as the empty name.
    asset->SetName(nullptr);
    EXPECT_STREQ(asset->GetName(), "");
    DestroySingleObject(asset);
}

TEST_F(BaseClasses, NewNamedObjectWritesAnEmptyName)
{
    TestNamedAsset* asset = NewTestObject<TestNamedAsset>();
    VectorCacheWriter writer(64);
    BinaryWriteTransfer transfer;
    transfer.Init(&writer);
    asset->TransferBinaryWrite(transfer);
    ASSERT_TRUE(transfer.CompleteWriting());
    // An empty name is written as a zero length of four bytes with no characters after it.
    EXPECT_EQ(writer.Bytes(), (std::vector<uint8_t>{0, 0, 0, 0}));
    DestroySingleObject(asset);
}

TEST_F(BaseClasses, RegisteredBaseClasses)
{
    struct Expected
    {
        int classID;
        const char* name;
        int base;
        bool isAbstract;
    };
    // The third column is the direct base. Derivation is transitive: 130 names 18 as its base, and
    // 18 names 0, so 130 also counts as derived from 0.
    const Expected table[] = {
        {18, "EditorExtension", 0, false}, {130, "NamedObject", 18, true}, {9, "GameManager", 0, true},
        {6, "GlobalGameManager", 9, true}, {3, "LevelGameManager", 9, true},
    };
    for (const Expected& e : table)
    {
        const RTTI* record = Object::ClassIDToRTTI(e.classID);
        ASSERT_NE(record, nullptr) << e.name;
        EXPECT_EQ(record->className, e.name);
        EXPECT_EQ(Object::BaseClassIDOf(e.classID), e.base) << e.name;
        EXPECT_EQ(record->isAbstract, e.isAbstract) << e.name;
        // Abstract classes have a factory too, so a non-null factory does not mean the class can
        // be created: asking for 130 further down returns null.
        EXPECT_NE(record->factory, nullptr) << e.name;
        EXPECT_TRUE(Object::IsClassDerivedFrom(e.classID, 0)) << e.name;
    }
    EXPECT_EQ(Object::ClassIDToRTTI(130)->size, static_cast<int>(sizeof(NamedObject)));
    EXPECT_TRUE(Object::IsClassDerivedFrom(130, 18));
    EXPECT_FALSE(Object::IsClassDerivedFrom(130, 9));
    EXPECT_TRUE(Object::IsClassDerivedFrom(6, 9));
    EXPECT_EQ(CreateObjectOfClass(130, 0, kMemBaseObject, kCreateObjectDefault), nullptr);

    Object* plain = CreateObjectOfClass(18, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(static_cast<EditorExtension*>(plain)->IsPrefabAsset());
    EXPECT_STREQ(plain->GetName(), "");
    DestroySingleObject(plain);
}

TEST_F(BaseClasses, ManagersAnswerTheirClassNameAndDefaultHooks)
{
    TestGlobalManager* global = NewTestObject<TestGlobalManager>();
    TestLevelManager* level = NewTestObject<TestLevelManager>();
    EXPECT_STREQ(global->GetName(), "TestGlobalManager");
    EXPECT_STREQ(level->GetName(), "TestLevelManager");
    // A manager reports its class name, and setting another name has no effect on it.
    global->SetName("ignored");
    EXPECT_STREQ(global->GetName(), "TestGlobalManager");
    // The default hook never reads the ray; it only needs a real address to bind to.
    alignas(16) const unsigned char rayStorage[32] = {};
    EXPECT_FALSE(global->RaycastAny(*reinterpret_cast<const Ray*>(rayStorage), 10.0f, ~0u));
    global->SimulateImmediate(0.0f);
    global->NetworkUpdate();
    DestroySingleObject(global);
    DestroySingleObject(level);
}

TEST_F(BaseClasses, DestroyedManagerClearsEverySlotItHolds)
{
    ManagerContext& context = GetManagerContext();
    // The slot checks below rely on an empty table, so a manager left behind by an earlier test
    // shows up here with its slot number.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(GetManagerFromContext(slot), nullptr) << slot;

    TestGlobalManager* manager = NewTestObject<TestGlobalManager>();
    TestGlobalManager* other = NewTestObject<TestGlobalManager>();
    SetManagerInContext(kTimeManager, manager);
    // One manager may hold several slots. Its destruction has to clear both of these while leaving
    // the slot of the other manager untouched.
    SetManagerInContext(kNotificationManager, manager);
    SetManagerInContext(kInputManager, other);
    EXPECT_EQ(GetManagerPtrFromContext(kNotificationManager), manager);
    EXPECT_EQ(GetManagerFromContextIndirect(kTimeManager), manager);

    DestroySingleObject(manager);
    EXPECT_EQ(GetManagerFromContext(kTimeManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(kNotificationManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(kInputManager), other);
    // Clear empties the slots without destroying the managers in them, so the other one still has
    // to be destroyed afterwards.
    context.Clear();
    EXPECT_EQ(GetManagerFromContext(kInputManager), nullptr);
    DestroySingleObject(other);
}

TEST_F(BaseClasses, ManagerTableClassIDsAndWorldPlaying)
{
    EXPECT_TRUE(IsWorldPlaying());
    // The position in this array is the slot index, so the order must match the manager table
    // exactly.
    const char* const names[] = {"PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper",
                                 "MonoManager", "RenderManager", "TimeManager", "AnimationManager",
                                 "DelayedCallManager", "PhysicsManager", "BuildSettings", "NotificationManager",
                                 "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface",
                                 "NavMeshLayers", "Scene", "RenderSettings", "HaloManager", "LightmapSettings",
                                 "NavMeshSettings"};
    ManagerContext& context = GetManagerContext();
    // Fills in the class IDs compared below, so it has to come before the loop.
    context.InitializeClassIDs();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        EXPECT_STREQ(ManagerContext::GetSlotClassName(slot), names[slot]);
        // Whatever is registered under the slot's name, or -1.
        EXPECT_EQ(context.m_ManagerClassIDs[slot], Object::StringToClassID(names[slot])) << names[slot];
    }
}

TEST(BitArray, ResizeKeepsBitsAndFillsNewOnes)
{
    // 40 bits take two 32-bit words, with bit 39 being bit 7 of the second. Growing to 70 adds a
    // third word, where bits 64 to 69 are in use: six ones, or 63.
    BitArray bits(40);
    bits.Set(3);
    bits.Set(39);
    bits.Resize(70, true);
    EXPECT_TRUE(bits.Test(3));
    EXPECT_FALSE(bits.Test(4));
    EXPECT_TRUE(bits.Test(39));
    for (size_t bit = 40; bit < 70; ++bit)
        EXPECT_TRUE(bits.Test(bit)) << bit;
    // The unused bits of the last word stay clear.
    EXPECT_EQ(bits.Words()[2], (1u << 6) - 1);
    // Shrinking clears the bits that are cut off. Word 1 keeps bits 32 to 34, which were never
    // set, so without the clearing bits 39 and up would still show in it.
    bits.Resize(35);
    EXPECT_EQ(bits.Words()[1], 0u);
    bits.Assign(34, true);
    EXPECT_TRUE(bits.Test(34));
    bits.Clear(34);
    EXPECT_FALSE(bits.Test(34));
    // A size of zero leaves no storage, so the word pointer becomes null.
    bits.Resize(0);
    EXPECT_EQ(bits.Words(), nullptr);
}
