/*
 * Checks how classes are registered and looked up, and how single objects are created, found by
 * instance ID, tied to scripting wrappers and destroyed. Tests that register classes or callbacks
 * of their own run their body inside EXPECT_IN_FRESH_PROCESS, because the registry and the
 * counters below belong to the whole process. The other tests use the ClassRegistry fixture, which
 * brings up the shared object model, and work on test classes such as 211 and 212. Those tests
 * must destroy what they make, since later ones expect exact object counts and free instance IDs.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "TestSupport/FakeScriptingHost.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Stand-ins for engine classes, only ever registered inside a fresh process.
class FakeComponent : public EditorExtension
{
    // Registered as "Component", not under the C++ name, so lookups by name must use that string.
    DECLARE_OBJECT_CLASS(Component, EditorExtension, 2)
public:
    FakeComponent(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

// Sits below FakeComponent, which gives class 4 the ancestors 2, 18 and 0 for the derivation
// checks.
class FakeTransform : public FakeComponent
{
    DECLARE_OBJECT_CLASS(Transform, FakeComponent, 4)
public:
    FakeTransform(MemoryLabel label, ObjectCreationMode mode) : FakeComponent(label, mode) {}
};

// Its ID 7 lies above the maximum of 5 that one test sets on purpose, while class 4 still fits
// below it.
class FakeHighClass : public EditorExtension
{
    DECLARE_OBJECT_CLASS(FakeHighClass, EditorExtension, 7)
public:
    FakeHighClass(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

// None of these counters is reset. The exact values expected of them hold because each is read in
// a process that has run nothing else.
int s_ComponentRegistrations = 0;
int s_FirstCallbackRuns = 0;
int s_SecondCallbackRuns = 0;

void RegisterFakeComponentClass()
{
    // Counts calls of this function, not classes added, so a value of 1 also proves that the base
    // was not asked for twice.
    ++s_ComponentRegistrations;
    RegisterClassAfterBase<FakeComponent>(&RegisterEditorExtensionClass, true);
}
void RegisterFakeTransformClass()
{
    // Passing the base's registration function lets class 4 pull in class 2, which has no
    // callbacks of its own in these tests.
    RegisterClassAfterBase<FakeTransform>(&RegisterFakeComponentClass, false);
}
void RegisterFakeHighClass()
{
    RegisterClassAfterBase<FakeHighClass>(&RegisterEditorExtensionClass, false);
}
void FirstCallback()
{
    ++s_FirstCallbackRuns;
}
void SecondCallback()
{
    ++s_SecondCallbackRuns;
    // Class 18 has to be really registered here, because the stride of 19 is worked out from the
    // largest registered ID.
    RegisterEditorExtensionClass();
}

class ClassRegistry : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so the call has to tolerate being repeated in one
    // process.
    void SetUp() override { EnsureObjectModelInitialized(); }
};
} // namespace

// Only class 4 gets callbacks, yet 2, 18 and 0 must be known afterwards through the chain of base
// functions. Names match as a whole, so "Transfor" gives -1. A class counts as derived from itself
// only if it is registered, which is why 3 against 3 is false. The root reports itself as its
// base: a walk up the bases has to stop at 0 and not wait for an invalid ID.
TEST(ClassRegistryFresh, BaseRegisteredFirstAndDerivationMatrix)
{
    // The classes here take IDs 2 and 4, which the engine's own Component and Transform use, so
    // they are kept in a separate process.
    EXPECT_IN_FRESH_PROCESS({
        // Only the transform's callbacks: its base comes in through its registration function.
        RegisterMaximumClassID(kMaximumClassID);
        RegisterClassCallbacks(4, &RegisterFakeTransformClass, nullptr, nullptr);
        Object::InitializeAllClasses();

        EXPECT_EQ(s_ComponentRegistrations, 1);
        EXPECT_EQ(Object::StringToClassID("Transform"), 4);
        EXPECT_EQ(Object::StringToClassID(std::string("Component")), 2);
        EXPECT_EQ(Object::StringToClassID("Transfor"), -1);
        EXPECT_EQ(Object::BaseClassIDOf(4), 2);
        EXPECT_EQ(Object::BaseClassIDOf(0), 0);
        EXPECT_EQ(Object::GetClassIDStride(), kMaximumClassID);

        EXPECT_TRUE(Object::IsClassDerivedFrom(4, 2));
        EXPECT_TRUE(Object::IsClassDerivedFrom(4, 0));
        EXPECT_TRUE(Object::IsClassDerivedFrom(4, 18));
        EXPECT_FALSE(Object::IsClassDerivedFrom(2, 4));
        EXPECT_FALSE(Object::IsClassDerivedFrom(18, 2));
        for (int id : {0, 2, 4, 18})
            EXPECT_TRUE(Object::IsClassDerivedFrom(id, id)) << id;
        EXPECT_FALSE(Object::IsClassDerivedFrom(3, 3)); // not registered

        // A second registration of a known ID changes nothing.
        Object::RegisterClass(4, 0, "Other", 1, nullptr, true);
        EXPECT_EQ(Object::ClassIDToString(4), "Transform");
        EXPECT_EQ(Object::StringToClassID("Other"), -1);
        EXPECT_FALSE(Object::ClassIDToRTTI(4)->isAbstract);
    });
}

// Registering callbacks only stores them; they run in InitializeAllClasses. By then the second
// entry has replaced the first, so the first counter stays 0 and the second reaches 1.
TEST(ClassRegistryFresh, DuplicateCallbacksLogOnceAndTheLaterWin)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture log;
        RegisterClassCallbacks(18, &FirstCallback, nullptr, nullptr);
        RegisterClassCallbacks(18, &SecondCallback, nullptr, nullptr);
        Object::InitializeAllClasses();
        EXPECT_EQ(log.CountInConsole("ClassID: 18 is already registered. ClassID's have to be unique"), 1);
        EXPECT_EQ(s_FirstCallbackRuns, 0);
        EXPECT_EQ(s_SecondCallbackRuns, 1);
        // Without a predefined maximum the stride is the largest ID + 1.
        EXPECT_EQ(Object::GetClassIDStride(), 19);
    });
}

// With a maximum of 5 the matrix covers IDs 0 to 4. A query with either ID outside that range is
// false, even 18 against itself, and 4 against 18 although 18 is a true ancestor. Only derivation
// queries suffer: class 7 can still be found by name and created, but its object denies being
// derived from 18.
TEST(ClassRegistryFresh, TooLowMaximumKeepsItsStrideAndAnswersFalseAbove)
{
    EXPECT_IN_FRESH_PROCESS({
        LogCapture log;
        RegisterMaximumClassID(5);
        RegisterClassCallbacks(4, &RegisterFakeTransformClass, nullptr, nullptr);
        RegisterClassCallbacks(7, &RegisterFakeHighClass, nullptr, nullptr);
        Object::InitializeAllClasses();
        EXPECT_EQ(log.CountInConsole("Predefined maximum classID is too low. Please change RegisterMaximumClassID in "
                                     "RegisterAllClasses to the highest possible classID used in a player + 1."),
                  1);
        EXPECT_EQ(Object::GetClassIDStride(), 5);
        EXPECT_TRUE(Object::IsClassDerivedFrom(4, 2));
        // IDs outside the matrix are answered, not indexed.
        EXPECT_FALSE(Object::IsClassDerivedFrom(7, 0));
        EXPECT_FALSE(Object::IsClassDerivedFrom(18, 18));
        EXPECT_FALSE(Object::IsClassDerivedFrom(4, 18));
        EXPECT_FALSE(Object::IsClassDerivedFrom(-2, 0));
        // Still registered by name and creatable.
        EXPECT_EQ(Object::StringToClassID("FakeHighClass"), 7);
        Object* high = CreateObjectOfClass(7, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(high, nullptr);
        EXPECT_FALSE(high->IsDerivedFrom(18));
        DestroySingleObject(high);
    });
}

// The manager table is filled by looking up each slot's class name, so the classes have to be
// registered first; in the other order the lookups would find nothing. The slot for "TimeManager"
// shows both states, -1 before InitializeEngine and 5 after it.
TEST(ClassRegistryFresh, InitializeEngineRegistersClassesBeforeTheManagerTable)
{
    EXPECT_IN_FRESH_PROCESS({
        RegisterAllClasses();
        RegisterClassCallbacks(213, &RegisterTestGlobalManagerClass, nullptr, nullptr);
        // A class named like a slot class gets its slot's class ID.
        Object::RegisterClass(5, 6, "TimeManager", 8, &ProduceNothing, true);
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[kTimeManager], -1);
        ASSERT_TRUE(InitializeEngine());
        EXPECT_EQ(Object::StringToClassID("GlobalGameManager"), 6);
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[kTimeManager], 5);
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[kTagManager], 78);
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[kNotificationManager], 52);
        // Every slot: the class registered under its name, or -1.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        {
            // A slot without a registered class passes here with -1 on both sides. The three fixed
            // IDs checked before the loop prove that real values arrive as well.
            EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[slot],
                      Object::StringToClassID(ManagerContext::GetSlotClassName(slot)))
                << slot;
        }
        EXPECT_NE(GetInstanceIDMap(), nullptr);
    });
}

TEST_F(ClassRegistry, NamesAndUnknownIDs)
{
    EXPECT_EQ(Object::StringToClassID("EditorExtension"), 18);
    EXPECT_EQ(Object::StringToClassID("NamedObject"), 130);
    EXPECT_EQ(Object::StringToClassID("NoSuchClass"), -1);
    // A null name is answered like an unknown one.
    EXPECT_EQ(Object::StringToClassID(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(Object::ClassIDToString(0), "Object");
    EXPECT_EQ(Object::ClassIDToRTTI(209), nullptr);
    // One shared empty string for every unknown ID.
    EXPECT_EQ(Object::ClassIDToString(209), "");
    // Compares addresses, not text: two separate empty strings would be equal in value but fail
    // here.
    EXPECT_EQ(&Object::ClassIDToString(209), &Object::ClassIDToString(-5));
    const RTTI* record = Object::ClassIDToRTTI(212);
    ASSERT_NE(record, nullptr);
    // The base is held as a pointer to the other record, not as an ID, so a record must keep its
    // address once a derived class refers to it.
    EXPECT_EQ(record->base, Object::ClassIDToRTTI(211));
    EXPECT_EQ(record->size, static_cast<int>(sizeof(TestConcreteThing)));
    EXPECT_EQ(record->className, "TestConcreteThing");
}

// The last argument leaves out abstract classes. Class 211 is abstract and 212 is its concrete
// child, so the search gives 212 alone with true, and 211 and 212 with false. The class asked
// about belongs to its own result.
TEST_F(ClassRegistry, DerivedClassesInAscendingOrder)
{
    std::vector<int> out;
    Object::FindAllDerivedClasses(211, out, true);
    EXPECT_EQ(out, (std::vector<int>{212}));
    // The search does not empty the vector. Without this the next result would be 212, 211, 212.
    out.clear();
    Object::FindAllDerivedClasses(211, out, false);
    EXPECT_EQ(out, (std::vector<int>{211, 212}));

    out.clear();
    Object::FindAllDerivedClasses(18, out, true);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
    for (int id : out)
        EXPECT_FALSE(Object::ClassIDToRTTI(id)->isAbstract) << id;
    // Class 18 is concrete, so it appears in its own result, while 130 must be missing when only
    // concrete classes are wanted.
    EXPECT_NE(std::find(out.begin(), out.end(), 18), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), 215), out.end());
    EXPECT_EQ(std::find(out.begin(), out.end(), 130), out.end());

    // Appends after what the vector held.
    std::vector<int> appended{-1};
    Object::FindAllDerivedClasses(211, appended, true);
    EXPECT_EQ(appended, (std::vector<int>{-1, 212}));
}

// Makes five objects below class 211 and one that is not, so a count of 5 shows that the search
// filters by class. The vector is optional; with null the search only counts.
TEST_F(ClassRegistry, DerivedObjectsCountWithoutVectorAndSortOnRequest)
{
    std::vector<Object*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(NewTestObject<TestConcreteThing>());
    made.push_back(NewTestObject<TestNamedAsset>());

    // An exact count holds only if earlier tests in this process destroyed all their objects of
    // this class.
    EXPECT_EQ(Object::FindAllDerivedObjects(211, nullptr, false), 5);
    std::vector<int> ids;
    EXPECT_EQ(Object::FindAllDerivedObjects(211, &ids, true), 5);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.front(), made[4]->GetInstanceID()); // IDs go down as objects are made

    std::vector<Object*> pointers;
    EXPECT_EQ(Object::FindAllDerivedObjectPointers(211, &pointers, true), 5);
    // The pointers are sorted by instance ID and not by address, so both lists agree place by
    // place.
    for (size_t i = 0; i < pointers.size(); ++i)
        EXPECT_EQ(pointers[i]->GetInstanceID(), ids[i]);
    // Class 130 is abstract, yet it finds the one TestNamedAsset, because objects match through
    // their base classes.
    EXPECT_EQ(Object::FindAllDerivedObjectPointers(130, nullptr, false), 1);

    for (Object* object : made)
        DestroySingleObject(object);
    EXPECT_EQ(Object::FindAllDerivedObjects(211, nullptr, false), 0);
}

// Goes through the creation modes and checks after each whether the object can be found by its ID.
// Being created and being in the map are separate things: an object may exist, and must be
// destroyed, without ever having been entered.
TEST_F(ClassRegistry, CreateObjectOfClassModes)
{
    // Abstract, unknown and factory-less classes produce nothing.
    for (int classID : {130, 211, 9, 6, 3, 209, 0})
        EXPECT_EQ(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault), nullptr) << classID;

    Object* plain = CreateObjectOfClass(18, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetClassID(), 18);
    EXPECT_EQ(plain->GetMemoryLabel(), kMemBaseObject);
    // An ID of 0 asks creation to choose one, which is negative and even. Comparing the remainder
    // with 0 works for negative numbers too, where an odd one would give -1.
    EXPECT_LT(plain->GetInstanceID(), 0);
    EXPECT_EQ(plain->GetInstanceID() % 2, 0);
    EXPECT_EQ(FindObjectByInstanceId(plain->GetInstanceID()), plain);

    // Mode 1: the given ID, but out of the map until integrated.
    Object* loaded = CreateObjectOfClass(212, 1234, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 1234);
    EXPECT_EQ(FindObjectByInstanceId(1234), nullptr);
    // This call is what makes an object from the loading mode visible to lookups.
    Object::RegisterInstanceID(*loaded);
    EXPECT_EQ(FindObjectByInstanceId(1234), loaded);

    // Mode 2 under a lock the caller holds.
    Object* locked;
    {
        // The inner block ends the lock right after creation, so the lookup and the clean-up run
        // without it.
        ObjectCreationLock lock;
        locked = CreateObjectOfClass(212, 1236, kMemBaseObject, kCreateObjectDefaultNoLock);
    }
    EXPECT_EQ(FindObjectByInstanceId(1236), locked);

    // The map's reserved keys are never entered (a damaged ID must not break the table).
    Object* reserved = CreateObjectOfClass(212, kInstanceIDMapDeletedKey, kMemBaseObject, kCreateObjectDefault);
    // The object itself is still made and usable; only its map entry is left out.
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(FindObjectByInstanceId(kInstanceIDMapDeletedKey), nullptr);
    // An entry made earlier is still found, so the reserved key did no harm to the table.
    EXPECT_EQ(FindObjectByInstanceId(plain->GetInstanceID()), plain);

    DestroySingleObject(plain);
    DestroySingleObject(loaded);
    DestroySingleObject(locked);
    DestroySingleObject(reserved);
    EXPECT_EQ(FindObjectByInstanceId(1234), nullptr);
}

// Two objects share ID 2000, but only the first is in the map. Destroying the second must not
// erase by ID alone: the entry may go only if it points at the object being destroyed, or the
// first one would be lost to lookups.
TEST_F(ClassRegistry, LoadingThreadObjectDestroyedBesideItsTwinLeavesTheTwinMapped)
{
    Object* mapped = NewTestObject<TestConcreteThing>(2000);
    Object* twin = NewTestObject<TestConcreteThing>(2000, kCreateObjectFromNonMainThread);
    DestroySingleObject(twin);
    EXPECT_EQ(FindObjectByInstanceId(2000), mapped);
    DestroySingleObject(mapped);
    EXPECT_EQ(FindObjectByInstanceId(2000), nullptr);
}

// The object pins its wrapper through a handle. Destruction frees that handle and clears the
// wrapper's pointer but leaves the wrapper itself, since a script may still hold it and has to see
// that the native object is gone.
TEST_F(ClassRegistry, DestroyedObjectLeavesItsWrapperAliveWithNullPointer)
{
    FakeScriptingHost host;
    Object* object = NewTestObject<TestConcreteThing>();
    ScriptingObjectPtr wrapper = host.NewWrapper(object);
    object->SetScriptingWrapper(wrapper);
    EXPECT_EQ(object->GetScriptingWrapper(), wrapper);
    EXPECT_TRUE(host.IsPinned(object->GetScriptingHandle()));

    DestroySingleObject(object);
    EXPECT_TRUE(FakeScriptingHost::Of(wrapper).alive);
    EXPECT_EQ(FakeScriptingHost::Of(wrapper).cachedPtr, nullptr);
    EXPECT_EQ(host.HandleCount(), 0u);
}

// Weakening swaps the pinned handle for a weak one and cuts the wrapper's pointer, so the wrapper
// lives on only if something else holds it. One wrapper has such a holder and can be pinned again
// after the collection; the other has none and is lost.
TEST_F(ClassRegistry, WeakenAndStrengthenWrapper)
{
    FakeScriptingHost host;
    Object* kept = NewTestObject<TestConcreteThing>();
    Object* dropped = NewTestObject<TestConcreteThing>();
    ScriptingObjectPtr keptWrapper = host.NewWrapper(kept);
    ScriptingObjectPtr droppedWrapper = host.NewWrapper(dropped);
    kept->SetScriptingWrapper(keptWrapper);
    dropped->SetScriptingWrapper(droppedWrapper);
    ScriptingGCHandle scriptReference = host.CreatePinnedHandle(keptWrapper); // a script still holds it

    kept->WeakenScriptingWrapper();
    dropped->WeakenScriptingWrapper();
    EXPECT_EQ(kept->GetScriptingWrapper(), nullptr);
    EXPECT_TRUE(host.IsWeak(kept->GetScriptingHandle()));
    EXPECT_EQ(FakeScriptingHost::Of(keptWrapper).cachedPtr, nullptr);

    // Without a collection both wrappers would still exist, and the failing case below could not
    // occur.
    host.Collect();
    EXPECT_TRUE(kept->StrengthenScriptingWrapper());
    EXPECT_EQ(kept->GetScriptingWrapper(), keptWrapper);
    EXPECT_TRUE(host.IsPinned(kept->GetScriptingHandle()));
    EXPECT_FALSE(dropped->StrengthenScriptingWrapper());
    EXPECT_EQ(dropped->GetScriptingWrapper(), nullptr);
    // A failed attempt also gives up the dead weak handle, leaving 0 instead of a handle to
    // nothing.
    EXPECT_EQ(dropped->GetScriptingHandle(), 0u);

    // A weakened wrapper's handle is freed when the object goes.
    Object* weakened = NewTestObject<TestConcreteThing>();
    weakened->SetScriptingWrapper(host.NewWrapper(weakened));
    weakened->WeakenScriptingWrapper();
    // This handle belongs to the test, not to an object. If it stayed, the final count would be 1.
    host.FreeHandle(scriptReference);
    DestroySingleObject(kept);
    DestroySingleObject(dropped);
    DestroySingleObject(weakened);
    EXPECT_EQ(host.HandleCount(), 0u);
}

TEST_F(ClassRegistry, ObjectDefaults)
{
    Object* object = NewTestObject<TestConcreteThing>();
    EXPECT_STREQ(object->GetName(), "");
    object->SetName("ignored");
    // The new name is dropped without an error, so a plain object's name stays empty.
    EXPECT_STREQ(object->GetName(), "");
    object->SetHideFlags(0x1F);
    // Only the low four bits are kept: 0x1F is 31, and 31 & 15 gives 15.
    EXPECT_EQ(object->GetHideFlags(), 0xF);
    object->ClearAfterSerializedCopy();
    EXPECT_EQ(object->GetHideFlags(), 0);
    EXPECT_FALSE(object->IgnoreInUnusedAssetScan());
    EXPECT_EQ(object->GetRuntimeMemorySize(), 0);
    EXPECT_FALSE(object->IsScriptComponent());
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(Object::ClassName(*object), "TestConcreteThing");
    EXPECT_TRUE(Object::IsDerivedFromClass(*object, 18));
    DestroySingleObject(object);
}
