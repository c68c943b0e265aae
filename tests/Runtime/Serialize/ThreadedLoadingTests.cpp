/*
 * Checks loading in two stages: objects are read and wait outside the instance ID map, then the
 * main thread integrates them, which puts them in the map and calls AfterLoad. Tests write small
 * files to a temporary folder, read them through a persistent manager, some on a second thread,
 * and look at the map, the AfterLoad modes and the order of calls. The call order, a callback and
 * a gate are static state shared by the tests, so the fixture resets the first two before each
 * test, and a test that closes the gate must open it again.
 */
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "SerializedFileTestSupport.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Records the order of AfterLoad calls across objects and counts the loading-thread hook; the
// hook can be held at a gate to catch a record before it is done.
class OrderedThing : public SerialThing
{
    DECLARE_OBJECT_CLASS(OrderedThing, SerialThing, 250)
public:
    OrderedThing(MemoryLabel label, ObjectCreationMode mode) : SerialThing(label, mode) {}

    void AfterLoad(int mode) override
    {
        // The base call comes first, so afterLoadModes already holds this mode when onAwake looks
        // at the object.
        SerialThing::AfterLoad(mode);
        AwakeOrder().push_back(GetInstanceID());
        if (onAwake)
            onAwake(*this);
    }
    // Counts the call and returns at once unless the gate is closed. With a closed gate it
    // announces that it has arrived and sleeps until the gate opens. The wait releases the mutex,
    // so the test can take it to change closed.
    void AfterLoadOnLoadingThread() override
    {
        ++loadingThreadCalls;
        Gate& gate = TheGate();
        std::unique_lock<std::mutex> lock(gate.mutex);
        if (!gate.closed)
            return;
        gate.waiting = true;
        gate.changed.notify_all();
        gate.changed.wait(lock, [&] { return !gate.closed; });
    }

    // Both flags are read and written under the mutex. The hook sets waiting but does not clear
    // it, so a test resets it when it closes the gate.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool closed = false;
        bool waiting = false;
    };
    static Gate& TheGate()
    {
        static Gate gate;
        return gate;
    }
    static std::vector<int>& AwakeOrder()
    {
        static std::vector<int> order;
        return order;
    }
    // Being static, it outlives a test. A callback that captures a test's locals by reference must
    // be dropped when the test ends, which TearDown does.
    static inline std::function<void(OrderedThing&)> onAwake;

    std::atomic<int> loadingThreadCalls{0};
};

void EnsureOrderedThingRegistered()
{
    EnsureSerialThingRegistered();
    if (Object::ClassIDToRTTI(OrderedThing::GetClassIDStatic()) == nullptr)
        Object::RegisterClass(OrderedThing::GetClassIDStatic(), SerialThing::GetClassIDStatic(), "OrderedThing",
                              static_cast<int>(sizeof(OrderedThing)), &ProduceObject<OrderedThing>, false);
}

// Polls instead of blocking, so the condition must read state that may be shared between threads.
// The limit of 20 seconds turns a hang into a failed check.
template <class Condition>
bool WaitFor(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class ThreadedLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureOrderedThingRegistered();
        OrderedThing::AwakeOrder().clear();
        OrderedThing::onAwake = nullptr;
    }
    // Works from IDs, not pointers: an object that is already destroyed or was never integrated is
    // not found and is skipped. The managers are locals of the test bodies, so they are gone by
    // the time this runs.
    void TearDown() override
    {
        OrderedThing::onAwake = nullptr;
        for (int id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroySingleObject(object);
    }

    // OrderedThings with the given local IDs (m_Number = 100 + local ID), plus TestComponents.
    std::string WriteFile(const std::string& name, const std::vector<int>& localIDs,
                          const std::vector<int>& componentIDs = {})
    {
        SerializedFileBuilder builder;
        for (int localID : localIDs)
        {
            OrderedThing* thing = NewTestObject<OrderedThing>();
            thing->m_Number = 100 + localID;
            builder.AddObject(localID, thing->GetClassID(), SerializedFileBuilder::ObjectBytes(*thing, 0));
            DestroySingleObject(thing);
        }
        for (int localID : componentIDs)
        {
            TestComponent* component = NewTestObject<TestComponent>();
            builder.AddObject(localID, component->GetClassID(), SerializedFileBuilder::ObjectBytes(*component, 0));
            DestroySingleObject(component);
        }
        return m_Folder.WriteFile(name, builder.Build());
    }
    void Keep(const std::vector<int>& ids) { m_Made.insert(m_Made.end(), ids.begin(), ids.end()); }
    void Keep(int id) { m_Made.push_back(id); }

    TestTempFolder m_Folder;
    std::vector<int> m_Made;
};

TEST_F(ThreadedLoading, WorkerReadStaysOutOfTheMapUntilIntegrated)
{
    const std::string path = WriteFile("assets.assets", {1, 2});
    PathNamePersistentManager manager(2);
    const int id = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    Keep(id);

    Object* fromWorker = nullptr;
    // The worker is given only the ID. Joining it orders its writes before the checks below, so
    // the plain fields can be read without a lock.
    std::thread worker([&] { fromWorker = GetObjectByInstanceIdThreadSafe(id); });
    worker.join();
    ASSERT_NE(fromWorker, nullptr);
    auto* thing = static_cast<OrderedThing*>(fromWorker);
    EXPECT_EQ(thing->m_Number, 101);
    EXPECT_EQ(thing->loadingThreadCalls.load(), 1);
    EXPECT_TRUE(thing->afterLoadModes.empty());
    EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
    EXPECT_TRUE(manager.IsObjectAvailable(id));
    EXPECT_TRUE(manager.IsThreadLoadedOrQueued(id));
    EXPECT_EQ(manager.FindThreadedObject(id), fromWorker);
    // A second threaded request gives the waiting object instead of reading it again.
    EXPECT_EQ(manager.LoadObjectThreaded(id), fromWorker);

    // Dereferencing on the main thread integrates it: in the map, AfterLoad mode 3.
    EXPECT_EQ(LoadObjectByInstanceId(id), fromWorker);
    EXPECT_EQ(FindObjectByInstanceId(id), fromWorker);
    // Objects read through the threaded path wake with mode 3; one loaded directly on the main
    // thread wakes with mode 1, as BulkReadsSkipLiveAndWaitingObjectsButStillStepProgress shows.
    EXPECT_EQ(thing->afterLoadModes, (std::vector<int>{3}));
    EXPECT_TRUE(thing->IsPersistent());
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
}

TEST_F(ThreadedLoading, IntegrationRunsOnlyWhenAllowedAndAtLeastOnePerCall)
{
    const std::string path = WriteFile("shared.assets", {1, 2, 3, 4, 5});
    PathNamePersistentManager manager(2);
    std::atomic<float> progressValue{0.0f};
    // The item total of 0 is filled in by the whole-file read. If it stayed 0, a step would report
    // 1.0, as LoadProgressTest shows, and not the 0.9 checked below.
    LoadProgress progress(&progressValue, 0.9f, 0.0f);
    std::vector<int> localIDs;
    std::vector<int> instanceIDs;

    // Without the loading thread's permission nothing is integrated, whatever the budget.
    ASSERT_EQ(manager.LoadWholeFileThreaded(path, localIDs, instanceIDs, -1, false, &progress), 0);
    Keep(instanceIDs);
    EXPECT_EQ(localIDs, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(progressValue.load(), 0.9f);
    manager.IntegrateWithinBudget(10.0);
    for (int id : instanceIDs)
        EXPECT_EQ(FindObjectByInstanceId(id), nullptr);

    // AllowIntegrationAndWait holds its caller until the waiting objects are integrated, so it
    // needs a thread of its own while this one integrates. Polling makes sure that the permission
    // is there before the first call.
    std::thread loading([&] { manager.AllowIntegrationAndWait(); });
    ASSERT_TRUE(WaitFor([&] { return manager.IsIntegrationAllowed(); }));
    int calls = 0;
    // A budget of 0 leaves no time, yet each call must still integrate one object or more, or
    // loading could stall for ever. Five objects need at most five calls; the limit of 100 only
    // ends the loop when nothing moves.
    while (manager.HasThreadedObjectsToIntegrate() && calls < 100)
    {
        const size_t before = OrderedThing::AwakeOrder().size();
        manager.IntegrateWithinBudget(0.0);
        EXPECT_GE(OrderedThing::AwakeOrder().size(), before + 1);
        ++calls;
    }
    loading.join();
    EXPECT_FALSE(manager.IsIntegrationAllowed());
    // Integrated in read order, each with mode 3.
    EXPECT_EQ(OrderedThing::AwakeOrder(), instanceIDs);
    for (int id : instanceIDs)
    {
        auto* thing = static_cast<OrderedThing*>(FindObjectByInstanceId(id));
        ASSERT_NE(thing, nullptr);
        EXPECT_EQ(thing->afterLoadModes, (std::vector<int>{3}));
    }
}

TEST_F(ThreadedLoading, SceneModeTakesIDsFromTheRangeAndLeavesNoMapping)
{
    // Thing 2 refers to local ID 9 of its own file, which the file does not list.
    SerializedFileBuilder builder;
    for (int localID : {2, 3})
    {
        OrderedThing* thing = NewTestObject<OrderedThing>();
        std::vector<uint8_t> bytes = SerializedFileBuilder::ObjectBytes(*thing, 0);
        if (localID == 2)
        {
            const int fileID = 0;
            const int pathID = 9;
            // m_Target is transferred last, so its file ID and path ID are the final 8 bytes. File
            // 0 is the file itself, which makes this a reference to local ID 9 there.
            std::memcpy(&bytes[bytes.size() - 8], &fileID, 4);
            std::memcpy(&bytes[bytes.size() - 4], &pathID, 4);
        }
        builder.AddObject(localID, thing->GetClassID(), bytes);
        DestroySingleObject(thing);
    }
    const std::string path = m_Folder.WriteFile("level0", builder.Build());

    PathNamePersistentManager manager(2);
    // The IDs expected below go up in steps of 2. With 10002 as the highest, they fit 10004 + 2 ×
    // local ID: object 2 gets 10008 and object 3 gets 10010. The dangling reference takes the next
    // one, 10012, and the path asked for last gets 10014.
    manager.GetRemapper().RaiseHighestInstanceID(10002);
    std::vector<int> localIDs;
    std::vector<int> instanceIDs;
    ASSERT_EQ(manager.LoadWholeFileThreaded(path, localIDs, instanceIDs, -1, true, nullptr), 0);
    Keep(instanceIDs);
    EXPECT_EQ(instanceIDs, (std::vector<int>{10008, 10010}));
    SerializedObjectKey key;
    EXPECT_FALSE(manager.GetRemapper().InstanceIDToKey(10008, key));

    // The dangling reference went through the maps, above the range.
    auto* first = static_cast<OrderedThing*>(manager.FindThreadedObject(10008));
    ASSERT_NE(first, nullptr);
    const int dangling = first->m_Target.GetInstanceID();
    EXPECT_EQ(dangling, 10012);
    ASSERT_TRUE(manager.GetRemapper().InstanceIDToKey(dangling, key));
    EXPECT_EQ(key.localIdentifierInFile, 9);
    EXPECT_EQ(manager.GetInstanceIDFromPathAndLocalID("next", 1), 10014);

    manager.IntegrateAll();
    for (int id : instanceIDs)
    {
        Object* object = FindObjectByInstanceId(id);
        ASSERT_NE(object, nullptr);
        // Unlike the objects of the ordinary file in the first test, scene objects are not
        // persistent after integration.
        EXPECT_FALSE(object->IsPersistent());
    }
}

TEST_F(ThreadedLoading, BulkReadsSkipLiveAndWaitingObjectsButStillStepProgress)
{
    const std::string path = WriteFile("things.assets", {1, 2, 3, 4});
    PathNamePersistentManager manager(2);
    const int one = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    const int two = manager.GetInstanceIDFromPathAndLocalID(path, 2);
    const int three = manager.GetInstanceIDFromPathAndLocalID(path, 3);
    const int four = manager.GetInstanceIDFromPathAndLocalID(path, 4);
    Keep({one, two, three, four});
    Object* live = LoadObjectByInstanceId(one);
    ASSERT_NE(live, nullptr);
    Object* waiting = manager.LoadObjectThreaded(two);
    ASSERT_NE(waiting, nullptr);

    // The list read skips the live one and the one read alone since the last bulk read.
    std::atomic<float> progressValue{0.0f};
    LoadProgress listProgress(&progressValue, 1.0f, 3.0f);
    // The count passed is 3, so the final 0 is not part of the request. Only 4 is read, but
    // skipped entries step the progress too: 3 steps out of 3 reach the maximum of 1.0.
    const int ids[] = {four, one, two, 0};
    manager.LoadObjectListThreaded(ids, 3, &listProgress);
    EXPECT_FLOAT_EQ(progressValue.load(), 1.0f);
    EXPECT_NE(manager.FindThreadedObject(four), nullptr);

    // The whole-file read finds 2 and 4 waiting and 1 alive: only 3 is read.
    LoadProgress fileProgress(&progressValue, 0.5f, 0.0f);
    std::vector<int> localIDs;
    std::vector<int> instanceIDs;
    ASSERT_EQ(manager.LoadWholeFileThreaded(path, localIDs, instanceIDs, -1, false, &fileProgress), 0);
    // The list keeps a slot for each object of the file, with 0 for one that this call did not
    // read.
    EXPECT_EQ(instanceIDs, (std::vector<int>{0, 0, three, 0}));
    EXPECT_FLOAT_EQ(progressValue.load(), 0.5f);

    manager.IntegrateAll();
    // The reads came in the order 2, 4, 3, but IntegrateAll wakes by ascending ID. The first
    // object leads because it woke when it was loaded directly.
    EXPECT_EQ(OrderedThing::AwakeOrder(), (std::vector<int>{one, two, three, four}));
    EXPECT_EQ(static_cast<OrderedThing*>(live)->afterLoadModes, (std::vector<int>{1}));

    // A file that does not open.
    EXPECT_EQ(manager.LoadWholeFileThreaded(m_Folder.Join("absent"), localIDs, instanceIDs, -1, false, nullptr), 1);
}

TEST_F(ThreadedLoading, ExtractThenAwakeByClassGroupAndIDWithTheFileClosedBetween)
{
    const std::string path = WriteFile("level1", {1, 2, 3}, {4, 5});
    PathNamePersistentManager manager(2);
    std::vector<int> ids;
    for (int localID = 1; localID <= 5; ++localID)
        ids.push_back(manager.GetInstanceIDFromPathAndLocalID(path, localID));
    Keep(ids);
    // Read backwards, so read order and ID order differ.
    const std::vector<int> reversed(ids.rbegin(), ids.rend());
    manager.LoadObjectListThreaded(reversed.data(), static_cast<int>(reversed.size()), nullptr);

    std::vector<bool> componentsAwakeWhenThingsWoke;
    // Runs inside a thing's AfterLoad and notes whether the first component, ids[3], has woken by
    // then. Three times false means that the things wake before that component.
    OrderedThing::onAwake = [&](OrderedThing&) {
        auto* component = static_cast<TestComponent*>(FindObjectByInstanceId(ids[3]));
        componentsAwakeWhenThingsWoke.push_back(component != nullptr && !component->afterLoadModes.empty());
    };

    AfterLoadQueue queue;
    // Extraction puts the objects in the map but calls no AfterLoad; the queue carries that
    // remaining work. So the file can be closed before AwakeExtractedObjects, and an object can
    // already find the others by ID when it wakes.
    manager.ExtractThreadedObjects(queue);
    EXPECT_FALSE(manager.HasThreadedObjectsToIntegrate());
    for (int id : ids)
        EXPECT_NE(FindObjectByInstanceId(id), nullptr);
    EXPECT_TRUE(OrderedThing::AwakeOrder().empty());
    manager.UnloadStream(path);
    EXPECT_FALSE(manager.IsStreamLoaded(path));
    manager.AwakeExtractedObjects(queue);

    EXPECT_EQ(OrderedThing::AwakeOrder(), (std::vector<int>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(componentsAwakeWhenThingsWoke, (std::vector<bool>{false, false, false}));
    for (int i : {3, 4})
        EXPECT_EQ(static_cast<TestComponent*>(FindObjectByInstanceId(ids[i]))->afterLoadModes, (std::vector<int>{3}));
}

TEST_F(ThreadedLoading, UnfinishedRecordIsReportedAndLeftInPlace)
{
    const std::string path = WriteFile("slow.assets", {1});
    PathNamePersistentManager manager(2);
    const int id = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    Keep(id);
    OrderedThing::Gate& gate = OrderedThing::TheGate();
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.closed = true;
        // The flag may still be true from an earlier use of the static gate; without this reset
        // the test could go on before the hook is reached.
        gate.waiting = false;
    }
    std::thread loading([&] { manager.LoadObjectThreaded(id); });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // Once waiting is set, the loading thread is held inside the hook, so the record exists
        // but is surely unfinished, with no need for a timed sleep.
        ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate.waiting; }));
    }
    LogCapture log;
    EXPECT_EQ(manager.IntegrateObjectNow(id), nullptr);
    EXPECT_EQ(log.Count("Internal thread activation error. Activating object that has not been fully thread loaded."),
              1u);
    // A refused integration must not drop the record: once the gate is open and the thread has
    // ended, the same call succeeds and logs nothing more.
    EXPECT_TRUE(manager.HasThreadedObjectsToIntegrate());
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.closed = false;
    }
    gate.changed.notify_all();
    loading.join();
    EXPECT_NE(manager.IntegrateObjectNow(id), nullptr);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ThreadedLoading, ReloadFromDisk)
{
    const std::string path = WriteFile("reload.assets", {1});
    PathNamePersistentManager manager(2);
    const int id = manager.GetInstanceIDFromPathAndLocalID(path, 1);
    Keep(id);
    auto* thing = static_cast<OrderedThing*>(LoadObjectByInstanceId(id));
    ASSERT_NE(thing, nullptr);
    // A change in memory that the reload must undo, as the stored value is 101. The object keeps
    // its address and its place in the map, and AfterLoad runs a second time with mode 1.
    thing->m_Number = 5;
    EXPECT_TRUE(manager.ReloadFromDisk(*thing));
    EXPECT_EQ(thing->m_Number, 101);
    EXPECT_EQ(thing->afterLoadModes, (std::vector<int>{1, 1}));
    EXPECT_EQ(FindObjectByInstanceId(id), thing);

    LogCapture log;
    OrderedThing* loose = NewTestObject<OrderedThing>();
    Keep(loose->GetInstanceID());
    EXPECT_FALSE(manager.ReloadFromDisk(*loose));
    EXPECT_EQ(log.Count("Trying to reload asset from disk that is not stored on disk"), 1u);

    // The file went away after the object was read.
    manager.UnloadStream(path);
    // The stream is unloaded before this, since an open one might still serve the read after the
    // deletion. The failed reload must then leave the object's fields as they were.
    std::remove(path.c_str());
    EXPECT_FALSE(manager.ReloadFromDisk(*thing));
    EXPECT_EQ(thing->m_Number, 101);
    EXPECT_EQ(log.Count("Trying to reload asset but can't find object on disk"), 1u);
}

TEST_F(ThreadedLoading, UnloadUnusedStreamsKeepsMemoryAndKeptFiles)
{
    const std::string onDemand = WriteFile("demand.assets", {1});
    const std::string bundle = WriteFile("bundle.assets", {1});
    PathNamePersistentManager manager(2);
    // Opens three streams: on demand by path, explicitly from a file, and from memory. Only the
    // first counts as unused, which gives the 1 unloaded and 2 still loaded in the message.
    ASSERT_NE(manager.GetSerializedFileOfPath(onDemand), nullptr);
    ASSERT_TRUE(manager.LoadStreamFromFile("bundle", bundle, 0, 0));
    std::vector<uint8_t> bytes = SerializedFileBuilder().Build();
    std::vector<uint8_t*> blocks{bytes.data()};
    ASSERT_TRUE(manager.LoadStreamFromMemory("memory", blocks.data(), bytes.size(), 0));

    LogCapture log;
    manager.UnloadUnusedStreams();
    EXPECT_EQ(log.CountInConsole(
                  "Unloading 1 Unused Serialized files (Serialized files now loaded: 2 / Dirty serialized files: 0)\n"),
              1);
    EXPECT_FALSE(manager.IsStreamLoaded(onDemand));
    EXPECT_TRUE(manager.IsStreamLoaded("bundle"));
    EXPECT_TRUE(manager.IsStreamLoaded("memory"));
    // A closed file opens again on the next request.
    EXPECT_NE(manager.GetSerializedFileOfPath(onDemand), nullptr);
}

TEST(LoadProgressTest, MapsOntoTheMaximumAndReadsOneWithoutItems)
{
    std::atomic<float> value{0.0f};
    LoadProgress empty(&value, 0.9f, 0.0f);
    empty.Step();
    EXPECT_FLOAT_EQ(value.load(), 1.0f);
    // One item of four gives 0.9 × 1 / 4 = 0.225. Ten more would make 11 of 4, so the value is
    // held at the maximum of 0.9.
    LoadProgress four(&value, 0.9f, 4.0f);
    four.Step();
    EXPECT_FLOAT_EQ(value.load(), 0.225f);
    four.Step(10.0f);
    EXPECT_FLOAT_EQ(value.load(), 0.9f);
    // Without a value to write to, Step must do nothing, so done stays 0.
    LoadProgress none;
    none.Step();
    EXPECT_EQ(none.done, 0.0f);
}
} // namespace
