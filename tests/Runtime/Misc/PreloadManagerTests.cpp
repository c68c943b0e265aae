/*
 * Tests the queue that runs loading operations partly on a loading thread and partly on the main
 * thread. Small operations log their run order or their deletion, and a recording host replaces
 * the player-side steps, so a test can see which level call came, with which IDs and at what
 * progress. The load tests write serialized files into a temporary folder, load them through a
 * persistent manager and then look the objects up by instance ID. The persistent manager and host
 * are created before the preload manager, so they outlive the thread that uses them. Tests hold
 * their own reference to an operation and release it last.
 */
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLevelLoading.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerHost.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileTestSupport.h"
#include "Runtime/Threads/Thread.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Records what the player-side steps are asked and integrates the waiting objects as they do.
class RecordingPreloadHost : public PreloadManagerHost
{
public:
    // One level call as the host received it. The mode is 0 for a replacing load, 1 for an
    // additive one and 2 for the first level; levelIndex is -1 for the calls that carry no index.
    struct LevelCall
    {
        int mode;
        int levelIndex;
        std::string levelPath;
        std::vector<int> ids;
        // Holds -1 when the test has not set current, a value that cannot be mistaken for real
        // progress.
        float progressDuringCall;
    };

    // The host installs itself globally and the destructor clears the pointer, so only one can be
    // in use at a time, and it must outlive any manager whose thread still has to detach.
    RecordingPreloadHost() { SetPreloadManagerHost(this); }
    ~RecordingPreloadHost() override { SetPreloadManagerHost(nullptr); }

    void UploadPendingTextures() override { ++uploads; }
    void PlayerLoadLevelFromThread(int levelIndex, const std::string& levelPath, const std::vector<int>& ids) override
    {
        Record(0, levelIndex, levelPath, ids);
    }
    void PlayerLoadLevelAdditiveFromThread(const std::string& levelPath, const std::vector<int>& ids) override
    {
        Record(1, -1, levelPath, ids);
    }
    void PlayerLoadFirstLevelFromThread(const std::vector<int>& ids) override { Record(2, -1, "", ids); }
    void UnloadUnusedAssetsImmediate(bool collect) override { unloads.push_back(collect); }
    void* GetCurrentScriptDomain() override { return &domain; }
    // The lock guards attachedTo, which the loading thread writes while the test may be reading
    // it. The returned address serves only as a token that the detach call has to bring back.
    void* AttachThreadToScriptDomain(void* attachedDomain) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        attachedTo = attachedDomain;
        return &thread;
    }
    void DetachThreadFromScriptDomain(void* detached) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        detachedFrom = detached;
    }

    // Stores the call first, so the progress is the one at the moment of the hand-over, and then
    // integrates what the thread has read. Without the integration the scene objects would still
    // be waiting, and the tests could not find them by instance ID.
    void Record(int mode, int levelIndex, const std::string& path, const std::vector<int>& ids)
    {
        levelCalls.push_back({mode, levelIndex, path, ids, current != nullptr ? current->GetProgress() : -1.0f});
        GetPersistentManager().IntegrateAll();
    }

    int uploads = 0;
    std::vector<bool> unloads;
    std::vector<LevelCall> levelCalls;
    // Not owned. The test sets it after queueing the operation and before waiting, as the level
    // call comes during the wait.
    PreloadManagerOperation* current = nullptr;
    int domain = 0;
    int thread = 0;
    std::mutex mutex;
    void* attachedTo = nullptr;
    void* detachedFrom = nullptr;
};

// Records the order in which operations are performed.
class RecordingOperation : public PreloadManagerOperation
{
public:
    // The log and mutex are kept by reference and have to outlive the operation. The priority is
    // set here, so it is in place before the operation can be queued.
    RecordingOperation(std::vector<std::string>& log, std::mutex& mutex, std::string name, int priority,
                       bool mustComplete = false)
        : m_Log(log), m_Mutex(mutex), m_Name(std::move(name)), m_MustComplete(mustComplete)
    {
        SetPriority(priority);
    }
    // The name is logged before Finish, so a test that sees the operation done also finds its
    // entry. The inner scope gives the mutex back before Finish runs.
    void Perform() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Log.push_back(m_Name);
        }
        Finish(1.0f);
    }
    // A true result makes one UpdatePreloading call run the queue until it is empty, including
    // operations queued ahead of this one.
    bool MustCompleteNextFrame() override { return m_MustComplete; }

private:
    std::vector<std::string>& m_Log;
    std::mutex& m_Mutex;
    std::string m_Name;
    bool m_MustComplete;
};

// An operation whose state the test reads after its destruction.
class CountingOperation : public PreloadManagerOperation
{
public:
    // The counter lives in the test, so it can still be read after the last Release has destroyed
    // the operation. It must outlive that Release.
    explicit CountingOperation(int& deleted) : m_Deleted(deleted) {}
    ~CountingOperation() override { ++m_Deleted; }
    void Perform() override { Finish(); }

private:
    int& m_Deleted;
};

// Keeps resumes and cleanups apart, so a test can tell a coroutine that was resumed and cleaned up
// from one that was only cleaned up.
struct CoroutineRecord
{
    std::vector<Object*> resumed;
    int cleanups = 0;
};

// The cast is unchecked: the user data passed to SetCoroutineCallback must be a CoroutineRecord
// that is still alive when the operation is invoked or cancelled.
void Resume(Object* object, void* userData)
{
    static_cast<CoroutineRecord*>(userData)->resumed.push_back(object);
}

void Cleanup(void* userData)
{
    ++static_cast<CoroutineRecord*>(userData)->cleanups;
}

// Shared setup for the manager tests. Objects that outlast a test body are noted in m_Made by
// instance ID, not by pointer, because a load or the test itself may already have destroyed them.
class PreloadManagers : public ::testing::Test
{
protected:
    void SetUp() override { EnsureSerialThingRegistered(); }
    void TearDown() override
    {
        // An ID with no live object is skipped, so tests may note IDs of objects that were never
        // loaded, are already gone or were noted twice.
        for (int id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroySingleObject(object);
    }

    static std::vector<uint8_t> Bytes(Object& object) { return SerializedFileBuilder::ObjectBytes(object, 0); }
    // Serializes a fresh object and destroys it again, so the bytes hold its default state and no
    // live source object is left that a lookup could confuse with the loaded one.
    template <class T>
    static std::vector<uint8_t> NewBytes()
    {
        T* object = NewTestObject<T>();
        std::vector<uint8_t> bytes = Bytes(*object);
        DestroySingleObject(object);
        return bytes;
    }
    // A PreloadData whose references are (0, path ID) pairs of its own file.
    static std::vector<uint8_t> PreloadBytes(const std::vector<int>& pathIDs)
    {
        // Resizing first lets the real serializer write the array length and one empty 8-byte
        // reference per entry; only the references are then overwritten.
        PreloadData* data = NewTestObject<PreloadData>();
        data->GetAssets().resize(pathIDs.size());
        std::vector<uint8_t> bytes = Bytes(*data);
        DestroySingleObject(data);
        // Relies on the reference array being the last thing serialized. For {2, 3} the writing
        // starts 16 bytes before the end and stores 0, 2, then moves on 8 bytes and stores 0, 3.
        // An empty list leaves the bytes as they are.
        size_t at = bytes.size() - 8 * pathIDs.size();
        for (int pathID : pathIDs)
        {
            const int fileID = 0;
            std::memcpy(&bytes[at], &fileID, 4);
            std::memcpy(&bytes[at + 4], &pathID, 4);
            at += 8;
        }
        return bytes;
    }

    // A fixture member, so the files it holds outlive the managers created inside a test body.
    TestTempFolder m_Folder;
    std::vector<int> m_Made;
};

// A plain test without the fixture, so it registers SerialThing itself. A new operation starts
// with one reference, owned by its creator; Retain makes it two and Release brings it back to one,
// which must not delete it.
TEST(AsyncOperationTest, ReferencesAndCoroutineCallbacks)
{
    EnsureSerialThingRegistered();
    int deleted = 0;
    auto* operation = new CountingOperation(deleted);
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    operation->Retain();
    operation->Release();
    EXPECT_EQ(deleted, 0);

    // The waiting object still exists: resumed, then cleaned up, once.
    SerialThing* waiter = NewTestObject<SerialThing>();
    CoroutineRecord record;
    // Invoked twice on purpose: the first call has to clear the callbacks, so the second neither
    // resumes nor cleans up again.
    operation->SetCoroutineCallback(&Resume, waiter, &record, &Cleanup);
    operation->InvokeCoroutine();
    operation->InvokeCoroutine();
    EXPECT_EQ(record.resumed, (std::vector<Object*>{waiter}));
    EXPECT_EQ(record.cleanups, 1);

    // The waiting object is gone: not resumed, still cleaned up.
    CoroutineRecord gone;
    // The waiter is destroyed between setting the callback and invoking it, so its existence has
    // to be checked at invoke time. Cleanup must still run, or the user data would never be given
    // back.
    operation->SetCoroutineCallback(&Resume, waiter, &gone, &Cleanup);
    DestroySingleObject(waiter);
    operation->InvokeCoroutine();
    EXPECT_TRUE(gone.resumed.empty());
    EXPECT_EQ(gone.cleanups, 1);

    CoroutineRecord cancelled;
    // Cancelling runs the cleanup without a resume, and a second cancel finds nothing left to
    // clean up.
    operation->SetCoroutineCallback(&Resume, nullptr, &cancelled, &Cleanup);
    operation->CancelCoroutine();
    operation->CancelCoroutine();
    EXPECT_EQ(cancelled.cleanups, 1);

    // The count is back at one here, so this release destroys the operation and the pointer must
    // not be used afterwards.
    operation->Release();
    EXPECT_EQ(deleted, 1);
}

// Queues priorities 0, 5 and 5 in that order. Both fives have to run before the zero, and the five
// that was queued earlier goes first.
TEST_F(PreloadManagers, RunsHighestPriorityFirstAndTheEarlierAmongEquals)
{
    PathNamePersistentManager persistent(2);
    RecordingPreloadHost host;
    std::vector<std::string> log;
    std::mutex mutex;
    {
        PreloadManager manager;
        std::vector<PreloadManagerOperation*> operations = {
            new RecordingOperation(log, mutex, "low", 0), new RecordingOperation(log, mutex, "first five", 5),
            new RecordingOperation(log, mutex, "second five", 5)};
        // The order check needs all three operations in the queue before the first is picked. If
        // queueing one started the thread, "low" could run before the others were added.
        for (PreloadManagerOperation* operation : operations)
            manager.AddToQueue(operation);
        EXPECT_TRUE(manager.IsLoadingOrQueued());
        manager.WaitForAllOperations();
        EXPECT_FALSE(manager.IsLoadingOrQueued());
        // The thread started below normal priority and attached to the main thread's domain.
        EXPECT_EQ(manager.GetPriority(), 1);
        {
            // The loading thread is still alive at this point, so the value it wrote is read under
            // the host's mutex.
            std::lock_guard<std::mutex> lock(host.mutex);
            EXPECT_EQ(host.attachedTo, &host.domain);
        }
        for (PreloadManagerOperation* operation : operations)
        {
            EXPECT_TRUE(operation->IsDone());
            // Drops the test's own reference. The manager holds a separate one while it keeps the
            // operation, so this is correct whether or not the manager has let go yet.
            operation->Release();
        }
    }
    EXPECT_EQ(log, (std::vector<std::string>{"first five", "second five", "low"}));
    // Checked after the manager's scope, since the thread detaches when the manager ends. It has
    // to pass back the token that the attach call returned.
    EXPECT_EQ(host.detachedFrom, &host.thread);
}

// Both operations have priority 0, so "background" runs first and "urgent" second. One update must
// finish both, because the urgent one cannot complete before the one ahead of it.
TEST_F(PreloadManagers, MustCompleteNextFrameMakesOneUpdateWaitForEverything)
{
    PathNamePersistentManager persistent(2);
    RecordingPreloadHost host;
    std::vector<std::string> log;
    std::mutex mutex;
    PreloadManager manager;
    auto* background = new RecordingOperation(log, mutex, "background", 0);
    auto* urgent = new RecordingOperation(log, mutex, "urgent", 0, true);
    CoroutineRecord record;
    SerialThing* waiter = NewTestObject<SerialThing>();
    m_Made.push_back(waiter->GetInstanceID());
    // Set before queueing, so the callback is in place whenever the operation finishes.
    urgent->SetCoroutineCallback(&Resume, waiter, &record, &Cleanup);
    manager.AddToQueue(background);
    manager.AddToQueue(urgent);

    manager.UpdatePreloading();
    EXPECT_TRUE(background->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    // The finished list is served by the next step: the coroutine resumes, the queue's reference goes.
    manager.UpdatePreloading();
    EXPECT_EQ(record.resumed, (std::vector<Object*>{waiter}));
    // While queued, the operation had two references, the queue's and the test's. One left means
    // the finished list has let go of it.
    EXPECT_EQ(urgent->GetReferenceCount(), 1);
    background->Release();
    urgent->Release();
}

// A stepped host's managers finish every operation in the update that finds it queued, however
// long its thread work takes.
TEST_F(PreloadManagers, CompleteEachFrameFinishesEveryQueuedOperationInOneUpdate)
{
    PathNamePersistentManager persistent(2);
    RecordingPreloadHost host;
    std::vector<std::string> log;
    std::mutex mutex;
    // The default is static and is taken over at construction, so it is switched on only around
    // this one constructor. Left on, it would also change the managers of later tests.
    PreloadManager::SetDefaultCompleteEachFrame(true);
    PreloadManager stepped;
    PreloadManager::SetDefaultCompleteEachFrame(false);
    auto* first = new RecordingOperation(log, mutex, "first", 0);
    auto* second = new RecordingOperation(log, mutex, "second", 4);
    stepped.AddToQueue(first);
    stepped.AddToQueue(second);
    stepped.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(second->IsDone());
    EXPECT_FALSE(stepped.IsLoadingOrQueued());
    // "second" was queued later but has priority 4 against 0, so finishing everything in one
    // update still keeps the priority order.
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    // Nothing queued: an update returns at once.
    stepped.UpdatePreloading();
    first->Release();
    second->Release();
}

// Priorities 0, 1, 2 and 4 give 2, 4, 10 and 50 milliseconds. Values outside that set, tried here
// with 3 and -1, fall back to the 4 milliseconds of priority 1.
TEST_F(PreloadManagers, IntegrationBudgetFollowsTheLoadingPriority)
{
    struct Case
    {
        int priority;
        int milliseconds;
    };
    for (Case c : {Case{0, 2}, Case{1, 4}, Case{2, 10}, Case{4, 50}, Case{3, 4}, Case{-1, 4}})
        EXPECT_EQ(PreloadManager::IntegrationBudgetMilliseconds(c.priority), c.milliseconds) << c.priority;
    PreloadManager manager;
    manager.SetPriority(4);
    EXPECT_EQ(manager.GetPriority(), 4);
}

// The operation is queued but no update runs, so Stop meets it before it has performed. Its
// coroutine gets the cleanup without the resume, and the operation stays not done, so callers can
// tell cancelled from finished.
TEST_F(PreloadManagers, StopCancelsQueuedOperationsWithoutResumingThem)
{
    PathNamePersistentManager persistent(2);
    RecordingPreloadHost host;
    SerialThing* waiter = NewTestObject<SerialThing>();
    m_Made.push_back(waiter->GetInstanceID());
    int deleted = 0;
    auto* operation = new CountingOperation(deleted);
    CoroutineRecord record;
    operation->SetCoroutineCallback(&Resume, waiter, &record, &Cleanup);
    {
        PreloadManager manager;
        manager.AddToQueue(operation);
        manager.Stop();
        EXPECT_FALSE(manager.IsLoadingOrQueued());
    }
    EXPECT_TRUE(record.resumed.empty());
    EXPECT_EQ(record.cleanups, 1);
    EXPECT_FALSE(operation->IsDone());
    // The queue's reference is gone, and the test's keeps the operation alive past the manager's
    // end, so its state can still be read.
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    operation->Release();
    EXPECT_EQ(deleted, 1);
}

// Loads the same two files once in mode 0 and once in mode 1, and checks what the host is handed,
// at what progress, and which objects end up in memory.
TEST_F(PreloadManagers, LevelLoadReadsSharedAssetsAndSceneAndHandsOverAtNineTenths)
{
    // Shared assets: the preload list at local ID 1 names things 2 and 3.
    SerializedFileBuilder shared;
    shared.AddObject(1, PreloadData::GetClassIDStatic(), PreloadBytes({2, 3}));
    shared.AddObject(2, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    shared.AddObject(3, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    // Left out of the preload list, so finding it in memory later shows that the whole shared file
    // is read and not just what the list names.
    shared.AddObject(4, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    const std::string sharedPath = m_Folder.WriteFile("sharedassets1.assets", shared.Build());
    // The level: a global manager (never read from a level), a level manager and two scene objects.
    SerializedFileBuilder level;
    level.AddObject(1, TestGlobalManager::GetClassIDStatic(), NewBytes<TestGlobalManager>());
    level.AddObject(2, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    level.AddObject(3, TestLevelManager::GetClassIDStatic(), NewBytes<TestLevelManager>());
    level.AddObject(4, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    const std::string levelPath = m_Folder.WriteFile("level1", level.Build());

    // Expected local IDs by mode. Mode 0 takes 2, 3 and 4, with 3 also counted as a level manager;
    // mode 1 leaves the manager out and takes 2 and 4. The global manager at 1 appears in neither.
    struct Case
    {
        int mode;
        std::vector<int> sceneLocalIDs;
        std::vector<int> managerLocalIDs;
    };
    for (const Case& c : {Case{0, {2, 3, 4}, {3}}, Case{1, {2, 4}, {}}})
    {
        PathNamePersistentManager persistent(2);
        RecordingPreloadHost host;
        {
            PreloadManager manager;
            PreloadManagerOperation* operation = manager.LoadLevelAsync(levelPath, sharedPath, 1, c.mode, false);
            // Has to be set before the wait, during which the level call comes and samples the
            // progress.
            host.current = operation;
            manager.WaitForAllOperations();
            EXPECT_TRUE(operation->IsDone());
            EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);

            ASSERT_EQ(host.levelCalls.size(), 1u) << c.mode;
            const RecordingPreloadHost::LevelCall& call = host.levelCalls[0];
            EXPECT_EQ(call.mode, c.mode);
            // Reading stops at 0.9, and the last tenth is only added when the operation finishes
            // after the hand-over.
            EXPECT_FLOAT_EQ(call.progressDuringCall, 0.9f);
            EXPECT_EQ(call.levelPath, c.mode == 0 ? levelPath : levelPath);
            auto* levelOperation = static_cast<PreloadLevelOperation*>(operation);
            // Scene objects: consecutive IDs from their local IDs, integrated, not persistent.
            const std::vector<int>& sceneIDs = levelOperation->GetSceneInstanceIDs();
            ASSERT_EQ(sceneIDs.size(), c.sceneLocalIDs.size());
            for (size_t i = 0; i < sceneIDs.size(); ++i)
            {
                // Instance IDs advance by 2 for each local ID. In mode 1 the local IDs 2 and 4 are
                // 2 apart, so their instance IDs differ by 4; in mode 0 the offsets from the first
                // are 0, 2 and 4.
                EXPECT_EQ(sceneIDs[i] - sceneIDs[0], 2 * (c.sceneLocalIDs[i] - c.sceneLocalIDs[0]));
                Object* object = FindObjectByInstanceId(sceneIDs[i]);
                ASSERT_NE(object, nullptr);
                EXPECT_FALSE(object->IsPersistent());
                m_Made.push_back(sceneIDs[i]);
            }
            EXPECT_EQ(levelOperation->GetLevelManagerInstanceIDs().size(), c.managerLocalIDs.size());
            if (c.mode == 0)
            {
                EXPECT_EQ(call.levelIndex, 1);
                // The replacing call passes only the level managers, here the single object with
                // local ID 3, and not the whole scene list.
                EXPECT_EQ(call.ids, levelOperation->GetLevelManagerInstanceIDs());
                EXPECT_EQ(FindObjectByInstanceId(call.ids[0])->GetClassID(), TestLevelManager::GetClassIDStatic());
            }
            else
            {
                // The additive call has no managers to pass and hands over the scene objects
                // themselves.
                EXPECT_EQ(call.ids, sceneIDs);
            }
            // The shared assets are all in memory; the preload list named 2 and 3.
            for (int localID = 1; localID <= 4; ++localID)
            {
                const int id = persistent.GetInstanceIDFromPathAndLocalID(sharedPath, localID);
                EXPECT_NE(FindObjectByInstanceId(id), nullptr) << localID;
                m_Made.push_back(id);
            }
            // Each pair of file ID 0 and path ID resolves to an instance ID in the shared file,
            // and the order of the list is kept.
            EXPECT_EQ(levelOperation->GetPreloadInstanceIDs(),
                      (std::vector<int>{persistent.GetInstanceIDFromPathAndLocalID(sharedPath, 2),
                                        persistent.GetInstanceIDFromPathAndLocalID(sharedPath, 3)}));
            // Only a lower bound, because the number of uploads depends on how many steps the wait
            // takes.
            EXPECT_GE(host.uploads, 1);
            // The sceneIDs reference points into the operation, so the release comes after its
            // last use.
            operation->Release();
            manager.Stop();
        }
        // Run by hand while this pass's persistent manager still exists, so the next pass starts
        // without the old objects and its lookups prove a new load. The list is cleared because a
        // new persistent manager may give the same IDs to other objects.
        TearDown();
        m_Made.clear();
    }
}

// The read can begin before the main thread serves anything: the loading thread reads the
// shared assets and waits for their integration, and nothing is in memory until the main thread
// serves it. Served up to the hand-over, the shared assets are in but nothing of the level is
// handed over until the main thread waits for the operation; the load then ends as an unbegun
// one does.
TEST_F(PreloadManagers, AReadBegunAheadIsServedUpToTheHandOverOnly)
{
    SerializedFileBuilder shared;
    shared.AddObject(1, PreloadData::GetClassIDStatic(), PreloadBytes({2}));
    shared.AddObject(2, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    const std::string sharedPath = m_Folder.WriteFile("sharedassets1.assets", shared.Build());
    SerializedFileBuilder level;
    level.AddObject(1, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    const std::string levelPath = m_Folder.WriteFile("level1", level.Build());

    PathNamePersistentManager persistent(2);
    RecordingPreloadHost host;
    PreloadManager manager;
    PreloadManagerOperation* operation = manager.LoadLevelAsync(levelPath, sharedPath, 1, 0, true);
    // Queueing a load does not start the thread; that takes an explicit start or a main-thread
    // call that serves the queue.
    EXPECT_FALSE(manager.IsThreadRunning());
    manager.StartThreadForQueuedWork();
    EXPECT_TRUE(manager.IsThreadRunning());
    // Bounded: the thread only has two small files to read.
    for (int i = 0; i < 2000 && !persistent.HasThreadedObjectsToIntegrate(); ++i)
        Thread::SleepSeconds(0.005);
    // The loop gives the thread 2000 waits of 5 milliseconds, about ten seconds, before this check
    // fails. The checks below need objects that are read but not yet integrated.
    ASSERT_TRUE(persistent.HasThreadedObjectsToIntegrate());
    const int asset = persistent.GetInstanceIDFromPathAndLocalID(sharedPath, 2);
    // Noted before the objects exist, so the teardown still finds them if a later check ends the
    // test early.
    m_Made.push_back(asset);
    m_Made.push_back(persistent.GetInstanceIDFromPathAndLocalID(sharedPath, 1));
    // The thread has read the object, but it cannot be looked up until the main thread integrates
    // it. The upload step has not run either.
    EXPECT_EQ(FindObjectByInstanceId(asset), nullptr);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(host.levelCalls.empty());
    EXPECT_EQ(host.uploads, 0);

    // Served up to the hand-over: the shared assets are integrated, the level is read but not
    // handed over, and the operation is not done.
    manager.ServeUntilHandOver();
    // Serving stops just short of the host's level call. The shared assets can be found and
    // textures were uploaded, while the operation still counts as queued and not done.
    EXPECT_NE(FindObjectByInstanceId(asset), nullptr);
    EXPECT_GE(host.uploads, 1);
    EXPECT_TRUE(host.levelCalls.empty());
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(manager.IsLoadingOrQueued());

    manager.WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(FindObjectByInstanceId(asset), nullptr);
    // Exactly one call: the earlier serving must neither have handed the level over already nor
    // cause a second hand-over.
    ASSERT_EQ(host.levelCalls.size(), 1u);
    EXPECT_EQ(host.levelCalls[0].levelPath, levelPath);
    const std::vector<int>& sceneIDs = static_cast<PreloadLevelOperation*>(operation)->GetSceneInstanceIDs();
    ASSERT_EQ(sceneIDs.size(), 1u);
    EXPECT_NE(FindObjectByInstanceId(sceneIDs[0]), nullptr);
    m_Made.push_back(sceneIDs[0]);
    operation->Release();
    manager.Stop();
}

// Neither file exists. The operation must still finish, or whoever waits for it would hang; each
// missing path is logged once, and the host gets no level call.
TEST_F(PreloadManagers, MissingLevelFileStillFinishes)
{
    PathNamePersistentManager persistent(2);
    RecordingPreloadHost host;
    PreloadManager manager;
    // Created before the load is queued, so it also catches messages logged while the files are
    // being read.
    LogCapture log;
    const std::string assets = m_Folder.Join("sharedassets9.assets");
    PreloadManagerOperation* operation = manager.LoadLevelAsync(m_Folder.Join("level9"), assets, 9, 0, false);
    manager.WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    // The missing files are named and the level is not run without them.
    EXPECT_EQ(log.Count("Failed to read file '" + assets + "': the file does not exist."), 1u) << log.Console();
    EXPECT_EQ(log.Count("Failed to read file '" + m_Folder.Join("level9") + "': the file does not exist."), 1u);
    EXPECT_TRUE(host.levelCalls.empty());
    operation->Release();
}

TEST_F(PreloadManagers, UnloadUnusedAssetsRunsOnTheMainThread)
{
    PathNamePersistentManager persistent(2);
    RecordingPreloadHost host;
    PreloadManager manager;
    PreloadManagerOperation* operation = manager.UnloadUnusedAssetsAsync();
    manager.WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    // One call in all, with collect set to true.
    EXPECT_EQ(host.unloads, (std::vector<bool>{true}));
    operation->Release();
}

// Covers three requests: an unknown name, an asset already in memory and one that must be read.
// The first two return finished operations that never enter the queue; only the third needs a
// wait.
TEST_F(PreloadManagers, LoadAssetAsyncQueuesOnlyWhatMustBeRead)
{
    SerializedFileBuilder builder;
    for (int localID = 1; localID <= 3; ++localID)
        builder.AddObject(localID, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    const std::string path = m_Folder.WriteFile("bundle.assets", builder.Build());

    PathNamePersistentManager persistent(2);
    RecordingPreloadHost host;
    AssetBundle* bundle = NewTestObject<AssetBundle>();
    m_Made.push_back(bundle->GetInstanceID());
    SerialThing* live = NewTestObject<SerialThing>();
    m_Made.push_back(live->GetInstanceID());
    const int first = persistent.GetInstanceIDFromPathAndLocalID(path, 1);
    const int second = persistent.GetInstanceIDFromPathAndLocalID(path, 2);
    const int asset = persistent.GetInstanceIDFromPathAndLocalID(path, 3);
    m_Made.insert(m_Made.end(), {first, second, asset});
    // The table gets its two empty slots first, as the next lines index into it.
    bundle->GetPreloadTable() = {PPtr<Object>(), PPtr<Object>()};
    bundle->GetPreloadTable()[0].SetInstanceID(first);
    bundle->GetPreloadTable()[1].SetInstanceID(second);
    AssetInfo stored;
    // Start 0 and size 2 select table entries 0 and 1, the objects with local IDs 1 and 2.
    stored.preloadIndex = 0;
    stored.preloadSize = 2;
    stored.asset.SetInstanceID(asset);
    bundle->GetContainer().insert({"stored", stored});
    AssetInfo inMemory = stored;
    // Keeps the same preload range, whose two objects are still unread when this entry is
    // requested. Finishing at once therefore depends on the asset being in memory, not on its
    // table entries.
    inMemory.asset = live;
    bundle->GetContainer().insert({"inmemory", inMemory});

    for (const char* name : {"absent", "InMemory"})
    {
        PreloadManagerOperation* done = LoadAssetAsync(*bundle, name);
        EXPECT_TRUE(done->IsDone()) << name;
        EXPECT_FLOAT_EQ(done->GetProgress(), 1.0f);
        EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
        // One reference, the caller's, so nothing in a queue holds the operation.
        EXPECT_EQ(done->GetReferenceCount(), 1);
        done->Release();
    }

    // The container key is "stored", so a request with other capitals has to match it; an
    // unmatched name would come back already done.
    PreloadManagerOperation* operation = LoadAssetAsync(*bundle, "Stored");
    EXPECT_FALSE(operation->IsDone());
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(FindObjectByInstanceId(first), nullptr);
    EXPECT_NE(FindObjectByInstanceId(second), nullptr);
    EXPECT_TRUE(host.levelCalls.empty());
    operation->Release();
    // This manager is global and not a local, so it has to go before the persistent manager and
    // the host are destroyed at the end of the test.
    CleanupPreloadManager();
}
} // namespace

namespace
{
// No recording host is installed here, so the real player-side steps run: the old objects are
// destroyed, the level index is set and the new scene is activated.
TEST_F(PreloadManagers, LevelReplacesThePreviousLevelButKeepsSurvivors)
{
    SerializedFileBuilder level;
    level.AddObject(1, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    level.AddObject(2, SerialThing::GetClassIDStatic(), NewBytes<SerialThing>());
    const std::string levelPath = m_Folder.WriteFile("level2", level.Build());

    PathNamePersistentManager persistent(2);
    Tovak::GameObject* previous = CreateGameObject("previous", "Transform", nullptr);
    Tovak::GameObject* survivor = CreateGameObject("survivor", "Transform", nullptr);
    Tovak::GameObject* child = CreateGameObject("child", "Transform", nullptr);
    GetTransformOf(*child)->SetParent(GetTransformOf(*survivor));
    // Marked through the child, yet the parent is expected to survive as well, so the mark has to
    // protect the whole hierarchy and not just the object it was given.
    DontDestroyOnLoad(*GetTransformOf(*child));
    // Saved now because the load destroys the object, after which its pointer can no longer be
    // used.
    const int previousID = previous->GetInstanceID();
    {
        PreloadManager manager;
        PreloadManagerOperation* operation = manager.LoadLevelAsync(levelPath, "", 2, 0, false);
        manager.WaitForAllOperations();
        EXPECT_TRUE(operation->IsDone());
        const std::vector<int>& sceneIDs = static_cast<PreloadLevelOperation*>(operation)->GetSceneInstanceIDs();
        ASSERT_EQ(sceneIDs.size(), 2u);
        for (int id : sceneIDs)
        {
            auto* thing = static_cast<SerialThing*>(FindObjectByInstanceId(id));
            ASSERT_NE(thing, nullptr);
            // Exactly one after-load call, with mode 3; a second activation of the same object
            // would add another entry.
            EXPECT_EQ(thing->afterLoadModes, (std::vector<int>{3}));
            m_Made.push_back(id);
        }
        operation->Release();
    }
    EXPECT_EQ(GetLoadedLevelIndex(), 2);
    EXPECT_EQ(FindObjectByInstanceId(previousID), nullptr);
    EXPECT_EQ(FindObjectByInstanceId(survivor->GetInstanceID()), survivor);
    EXPECT_TRUE(survivor->IsActive());
    EXPECT_TRUE(child->IsActive());
    // The level's file was opened on demand and is closed again.
    EXPECT_FALSE(persistent.IsStreamLoaded(levelPath));
    // The survivor is not noted in m_Made, so the test destroys it here.
    DestroyObjectImmediate(survivor);

    // Starts a new capture after the load, so the count below covers only the call that follows.
    // Its list names an object that is no level manager, which must be reported once.
    LogCapture log;
    const int notAManager = NewTestObject<SerialThing>()->GetInstanceID();
    m_Made.push_back(notAManager);
    PlayerLoadFirstLevelFromThread({notAManager});
    EXPECT_EQ(log.Count("manager == NULL"), 1u);
}
} // namespace
