/*
 * Checks how integer instance IDs lead to live objects: how IDs are handed out, resolved, cached
 * in slots, given up on destruction and entered in batches. A lookup goes to the process-wide map
 * first and, for an unknown positive ID, on to the loader, which FakePersistentStore plays while
 * it records each request. Because the map and the ID counter outlive a single test, tests destroy
 * the objects they make and use their own positive IDs. The test that expects exact counter values
 * runs in a fresh process.
 */
#include "Runtime/BaseClasses/InstanceIDBatch.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/InvalidObjectList.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectNotifications.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "TestSupport/FakePersistentStore.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Tests on this fixture may share a process, so SetUp has to be repeatable and the ID counter may
// stand anywhere. They therefore read a new object's ID from the object instead of expecting a
// fixed negative number.
class InstanceIDs : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelInitialized(); }
};

// Records observers like the notification manager and lets the test post the message.
class RecordingNotifications : public ObjectNotifications
{
public:
    RecordingNotifications() { SetObjectNotifications(this); }
    // Clears the global pointer instead of putting back an earlier one, so two of these must not
    // overlap in lifetime.
    ~RecordingNotifications() override { SetObjectNotifications(nullptr); }

    void AddObserver(const char* messageName, ObjectNotificationCallback callback, void* userData,
                     Object* target) override
    {
        observers.push_back({messageName, callback, userData, target->GetInstanceID()});
    }
    void Post(const std::string& messageName, Object* target)
    {
        // An observer is called only if both the message name and the target's ID match. Callbacks
        // must not add observers, because growing the vector would invalidate this loop's
        // iterators.
        for (const Observer& observer : observers)
            if (observer.message == messageName && observer.instanceID == target->GetInstanceID())
                observer.callback(target, observer.userData);
    }

    struct Observer
    {
        std::string message;
        ObjectNotificationCallback callback;
        void* userData;
        // The target is remembered by ID, so the record holds no pointer that could dangle once
        // the target is destroyed.
        int instanceID;
    };
    std::vector<Observer> observers;
};
} // namespace

TEST(InstanceIDsFresh, CounterStartsAtMinusTenAndIsCapped)
{
    // The counter steps down by 2 before each use: from -10 the first two objects get -12 and -14.
    // The cap moves it to -10000, so the next object gets -10002. The 4999 short-lived objects
    // then take it to -10002 - 2 * 4999 = -20000. As that is already below the cap, the next
    // object gets -20002; destroying objects gives no IDs back.
    EXPECT_IN_FRESH_PROCESS({
        EnsureObjectModelInitialized();
        std::vector<Object*> made;
        made.push_back(NewTestObject<TestConcreteThing>());
        made.push_back(NewTestObject<TestConcreteThing>());
        EXPECT_EQ(made[0]->GetInstanceID(), -12);
        EXPECT_EQ(made[1]->GetInstanceID(), -14);
        Object::CapInstanceIDCounter();
        made.push_back(NewTestObject<TestConcreteThing>());
        EXPECT_EQ(made.back()->GetInstanceID(), -10002);
        // Run the counter down to -20000; a second cap leaves it there.
        for (int i = 0; i < 4999; ++i)
            DestroySingleObject(NewTestObject<TestConcreteThing>());
        Object::CapInstanceIDCounter();
        made.push_back(NewTestObject<TestConcreteThing>());
        EXPECT_EQ(made.back()->GetInstanceID(), -20002);
        for (Object* object : made)
            DestroySingleObject(object);
    });
}

TEST_F(InstanceIDs, PlainResolutionAsksTheLoaderOnlyForPositiveUnknownIDs)
{
    FakePersistentStore store;
    Object* live = NewTestObject<TestConcreteThing>();
    EXPECT_EQ(InstanceIdToObject(live->GetInstanceID()), live);
    EXPECT_EQ(InstanceIdToObject(0), nullptr);
    // Negative IDs belong to objects made at run time, which no file can supply, so an unknown one
    // is answered without asking the loader.
    EXPECT_EQ(InstanceIdToObject(-999998), nullptr);
    EXPECT_TRUE(store.loads.empty());
    EXPECT_EQ(InstanceIdToObject(4242), nullptr);
    // The list holds exactly one entry, which also shows that the live ID, 0 and the negative ID
    // caused no request.
    EXPECT_EQ(store.loads, (std::vector<int>{4242}));

    // A loadable object comes back from the loader.
    store.loadable[4244] = [](int id) { return NewTestObject<TestConcreteThing>(id); };
    // Converting the PPtr to a pointer is what triggers the load; the map lookup below then finds
    // the same object.
    Object* loaded = PPtr<TestConcreteThing>::FromInstanceID(4244);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(FindObjectByInstanceId(4244), loaded);
    // The map's reserved keys never reach the table.
    EXPECT_EQ(FindObjectByInstanceId(kInstanceIDMapEmptyKey), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(kInstanceIDMapDeletedKey), nullptr);
    DestroySingleObject(live);
    DestroySingleObject(loaded);
}

TEST_F(InstanceIDs, TypedResolutionRefusesObjectsOfAnotherClass)
{
    Object* named = NewTestObject<TestNamedAsset>();
    // A PPtr carries just the ID, so making one with the wrong type succeeds. The class is checked
    // on conversion to a pointer, which gives null although the object is alive.
    PPtr<TestConcreteThing> wrong = PPtr<TestConcreteThing>::FromInstanceID(named->GetInstanceID());
    EXPECT_EQ(static_cast<TestConcreteThing*>(wrong), nullptr);
    // A base class is accepted, not only the exact class of the object.
    PPtr<EditorExtension> right = PPtr<EditorExtension>::FromInstanceID(named->GetInstanceID());
    EXPECT_EQ(static_cast<EditorExtension*>(right), named);
    EXPECT_EQ(PPtr<TestConcreteThing>::GetTypeString(), "PPtr<TestConcreteThing>");
    DestroySingleObject(named);
}

TEST_F(InstanceIDs, CachedSlotResolvesOnceAndForgetsMissingObjects)
{
    FakePersistentStore store;
    static_assert(sizeof(TaggedObjectSlot) == sizeof(void*), "a slot holds a whole pointer on this host");
    TestConcreteThing* live = NewTestObject<TestConcreteThing>();
    CachedPPtr<TestConcreteThing> slot;
    slot.SetInstanceID(live->GetInstanceID());
    EXPECT_FALSE(slot.IsResolved());
    // An unresolved slot stores the ID with its low bit set. IDs step by 2 and object pointers are
    // aligned, so an odd value can only be an ID. The cast through intptr_t extends the sign: -12
    // becomes -11 across the full pointer width.
    EXPECT_EQ(slot.GetSlot(), static_cast<TaggedObjectSlot>(static_cast<intptr_t>(live->GetInstanceID() | 1)));
    EXPECT_EQ(slot.GetInstanceID(), live->GetInstanceID());
    EXPECT_EQ(slot.Resolve(), live);
    // Once resolved, the slot holds the address as an Object pointer, with no tag bit, so the
    // second Resolve needs no lookup by ID.
    EXPECT_EQ(slot.GetSlot(), reinterpret_cast<TaggedObjectSlot>(static_cast<Object*>(live)));
    EXPECT_EQ(slot.Resolve(), live);
    EXPECT_EQ(slot.GetInstanceID(), live->GetInstanceID());

    // Untyped slots: missing objects become 0 (their ID is lost), positive ones are tried first.
    TaggedObjectSlot missing = MakeTaggedInstanceID(-777776);
    // The slot is passed by reference and overwritten with 0 on failure. A later resolve therefore
    // cannot try again, even if the object has become available by then.
    EXPECT_EQ(ResolveTaggedInstanceId(missing), nullptr);
    EXPECT_EQ(missing, 0u);
    TaggedObjectSlot unloaded = MakeTaggedInstanceID(5000);
    EXPECT_EQ(PPtrResolveCached(unloaded), nullptr);
    EXPECT_EQ(unloaded, 0u);
    EXPECT_EQ(store.loads, (std::vector<int>{5000}));
    // ID 0 is not tagged, which would give 1; a null reference thus has the single value 0.
    TaggedObjectSlot none = MakeTaggedInstanceID(0);
    EXPECT_EQ(none, 0u);
    DestroySingleObject(live);
}

TEST_F(InstanceIDs, DestroyingPersistentAndUnloadedObjects)
{
    FakePersistentStore store;
    // Both functions accept null and must not report anything to the store for it.
    DestroySingleObject(nullptr);
    DeleteObject(nullptr);
    EXPECT_TRUE(store.unpersistent.empty());

    Object* persistent = NewTestObject<TestConcreteThing>(6000);
    persistent->SetPersistent(true);
    Object* runtime = NewTestObject<TestConcreteThing>();
    const int runtimeID = runtime->GetInstanceID();
    DestroySingleObject(persistent);
    DestroySingleObject(runtime);
    // Only the persistent object is reported. The second number is 1 for destruction, while
    // unloading by ID below reports 0.
    EXPECT_EQ(store.unpersistent, (std::vector<std::pair<int, int>>{{6000, 1}}));
    EXPECT_EQ(InstanceIdToObject(runtimeID), nullptr);
    EXPECT_EQ(InstanceIdToObject(6000), nullptr);

    // The pointer is not kept, because the unload finds and deletes the object by its ID.
    NewTestObject<TestConcreteThing>(6002);
    UnloadObjectByInstanceId(6002);
    EXPECT_EQ(store.unpersistent.back(), (std::pair<int, int>{6002, 0}));
    EXPECT_EQ(FindObjectByInstanceId(6002), nullptr);
    UnloadObjectByInstanceId(6004); // nothing loaded: only the file identity
    EXPECT_EQ(store.unpersistent.back(), (std::pair<int, int>{6004, 0}));
}

TEST_F(InstanceIDs, ThreadSafeLookupLoadsOffTheMainThreadWithoutIntegrating)
{
    FakePersistentStore store;
    Object* live = NewTestObject<TestConcreteThing>();
    std::vector<Object*> made;
    // The creation mode keeps the new object out of the map, which is why the main thread's lookup
    // of 7000 below still finds nothing.
    store.loadable[7000] = [&made](int id) {
        made.push_back(NewTestObject<TestConcreteThing>(id, kCreateObjectFromNonMainThread));
        return made.back();
    };
    Object* foundLive = nullptr;
    Object* threaded = nullptr;
    std::thread worker([&] {
        foundLive = GetObjectByInstanceIdThreadSafe(live->GetInstanceID());
        threaded = GetObjectByInstanceIdThreadSafe(7000);
    });
    // The join must come before the checks: it makes the worker's writes to both pointers and to
    // the vector visible here.
    worker.join();
    EXPECT_EQ(foundLive, live);
    ASSERT_NE(threaded, nullptr);
    EXPECT_EQ(threaded->GetInstanceID(), 7000);
    // This lookup reads the map alone; it does not call the loader even though 7000 is loadable,
    // as the empty loads list confirms.
    EXPECT_EQ(FindObjectByInstanceId(7000), nullptr);
    EXPECT_EQ(store.threadedLoads, (std::vector<int>{7000}));
    EXPECT_TRUE(store.loads.empty());
    // On the main thread the ordinary resolution runs.
    EXPECT_EQ(GetObjectByInstanceIdThreadSafe(live->GetInstanceID()), live);
    DestroySingleObject(live);
    DestroySingleObject(threaded);
}

TEST_F(InstanceIDs, LiveIDsAndAvailability)
{
    FakePersistentStore store;
    // The entry yields null when loaded, yet 8002 counts as available below, so availability is
    // decided without loading the object.
    store.loadable[8002] = [](int) { return nullptr; };
    Object* live = NewTestObject<TestConcreteThing>();
    // The live ID appears twice to show that each occurrence is cleared, while 8000, which is not
    // loaded, is kept.
    int ids[] = {live->GetInstanceID(), 8000, 0, live->GetInstanceID()};
    ClearIdsOfLiveObjects(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 8000);
    EXPECT_EQ(ids[3], 0);
    EXPECT_TRUE(IsObjectAvailableForInstanceId(live->GetInstanceID()));
    EXPECT_TRUE(IsObjectAvailableForInstanceId(8002));
    EXPECT_FALSE(IsObjectAvailableForInstanceId(8000));
    DestroySingleObject(live);
}

TEST_F(InstanceIDs, FileLocalTranslationWithoutPersistentManager)
{
    // Both outputs start with nonzero values, so the zeros expected below prove that the functions
    // wrote to them.
    int instanceID = 55;
    LocalIdentifierToInstanceId({1, 7}, instanceID);
    EXPECT_EQ(instanceID, 0);
    LocalSerializedObjectIdentifier local{3, 4};
    InstanceIdToLocalIdentifier(100, local);
    EXPECT_EQ(local.localSerializedFileIndex, 0);
    EXPECT_EQ(local.localIdentifierInFile, 0);
}

TEST_F(InstanceIDs, InvalidObjectListKeepsOneEntryUntilTheComponentGoes)
{
    // Must exist before the first AddInvalidObject, which registers its observer through the
    // installed notifications.
    RecordingNotifications notifications;
    InvalidObjectList& list = GetInvalidObjectList();
    EXPECT_EQ(&list, &GetInvalidObjectList());
    Object* broken = NewTestObject<TestConcreteThing>();
    const int id = broken->GetInstanceID();
    AddInvalidObject(list, id, "GameObject pointer is invalid");
    AddInvalidObject(list, id, "GameObject pointer is invalid");
    size_t entries = 0;
    // The list is shared by the whole process, so entries are counted by ID instead of by the
    // list's size.
    for (const InvalidObjectRecord& record : list)
        if (record.instanceID == id)
        {
            ++entries;
            EXPECT_EQ(record.reason, "GameObject pointer is invalid");
        }
    EXPECT_EQ(entries, 1u);
    ASSERT_EQ(notifications.observers.size(), 1u);
    EXPECT_EQ(notifications.observers[0].message, "OnDestroyedComponent");

    // The object must still be alive here, because Post reads its ID to find the observer whose
    // callback removes the record.
    notifications.Post("OnDestroyedComponent", broken);
    for (const InvalidObjectRecord& record : list)
        EXPECT_NE(record.instanceID, id);
    DestroySingleObject(broken);
}

TEST_F(InstanceIDs, ImmediateDestructionBlockFlag)
{
    EXPECT_FALSE(IsImmediateDestructionBlocked());
    SetImmediateDestructionBlocked(1);
    EXPECT_TRUE(IsImmediateDestructionBlocked());
    // The flag is global and would stay set for later tests.
    SetImmediateDestructionBlocked(0);
    EXPECT_FALSE(IsImmediateDestructionBlocked());
}

namespace
{
// Objects read on the loading thread enter the map as one batch; a batch holding an ID the map
// cannot store is refused whole, before any object of it is entered.
TEST_F(InstanceIDs, ABatchIsEnteredWholeOrNotAtAll)
{
    const int fine[] = {9100, 9102, 9104, 9106};
    const int badIDs[] = {0, kInstanceIDMapEmptyKey, kInstanceIDMapDeletedKey};
    for (int bad : badIDs)
    {
        std::vector<Object*> batch;
        for (int id : fine)
            batch.push_back(NewTestObject<TestConcreteThing>(id, kCreateObjectFromNonMainThread));
        // Half-way through the batch.
        Object* unstorable = NewTestObject<TestConcreteThing>(9108, kCreateObjectFromNonMainThread);
        // The bad ID is set after construction, so the object itself is made with a storable one.
        unstorable->SetInstanceID(bad);
        // The order becomes 9100, 9102, bad, 9104, 9106. If objects were entered one by one, the
        // first two would already be in the map when the bad ID is met.
        batch.insert(batch.begin() + 2, unstorable);
        EXPECT_FALSE(RegisterInstanceIDBatch(batch.data(), batch.size())) << bad;
        for (int id : fine)
            EXPECT_EQ(FindObjectByInstanceId(id), nullptr) << bad;
        unstorable->SetInstanceID(9108);
        DestroySingleObject(unstorable);

        batch.erase(batch.begin() + 2);
        // Null entries are skipped and do not make the batch fail. At the end, this one leaves the
        // indices of batch and fine in step.
        batch.push_back(nullptr);
        EXPECT_TRUE(RegisterInstanceIDBatch(batch.data(), batch.size()));
        for (size_t i = 0; i < std::size(fine); ++i)
            EXPECT_EQ(FindObjectByInstanceId(fine[i]), batch[i]);
        // Destruction takes the IDs out of the map again, which lets the next round reuse them and
        // expect empty lookups.
        for (Object* object : batch)
            if (object != nullptr)
                DestroySingleObject(object);
    }
}
} // namespace
