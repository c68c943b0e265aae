/*
 * Supplies small engine classes for tests and enters them into the engine's class system beside
 * the real ones. EnsureObjectModelInitialized runs first: it registers the engine's classes, hands
 * each test class's registration function to the class system under its ID, then initialises
 * everything. After that NewTestObject creates an instance by class ID. The component classes
 * share RecordingComponent, which logs the calls it receives in public vectors and lets a test
 * hook in through std::function members. State sits in each object, so a test reads its results
 * straight from the instance it created.
 */
#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"

#include <functional>
#include <vector>

// Classes for tests, with IDs no engine class uses.
class TestAbstractThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestAbstractThing, EditorExtension, 211)
public:
    TestAbstractThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

// Keeps the mode of each AfterLoad call in call order, so a test can check both how often the call
// came and with what.
class TestConcreteThing : public TestAbstractThing
{
    DECLARE_OBJECT_CLASS(TestConcreteThing, TestAbstractThing, 212)
public:
    TestConcreteThing(MemoryLabel label, ObjectCreationMode mode) : TestAbstractThing(label, mode) {}
    void AfterLoad(int mode) override { afterLoadModes.push_back(mode); }

    std::vector<int> afterLoadModes;
};

class TestGlobalManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TestGlobalManager, GlobalGameManager, 213)
public:
    TestGlobalManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};

class TestLevelManager : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(TestLevelManager, LevelGameManager, 214)
public:
    TestLevelManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
};

class TestNamedAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TestNamedAsset, NamedObject, 215)
public:
    TestNamedAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Records what a game object tells its components; not registered itself.
class RecordingComponent : public Component
{
public:
    RecordingComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~RecordingComponent() override
    {
        // The derived part is already destroyed here, but the recording fields are still alive, so
        // the hook may read them through the reference it gets. A destructor is noexcept by
        // default, so an exception leaving the hook would end the process.
        if (onDestroy)
            onDestroy(*this);
    }

    void AfterLoad(int mode) override
    {
        // Recorded before the hook runs, so onAfterLoad already finds its own mode as the last
        // entry.
        afterLoadModes.push_back(mode);
        if (onAfterLoad)
            onAfterLoad(*this, mode);
    }
    // Returns whatever the test last stored in supportedMessages; changing that field notifies
    // nobody by itself.
    int GetSupportedMessages() override { return supportedMessages; }
    void SupportedMessagesDidChange(int mask) override { maskChanges.push_back(mask); }
    void WillDestroy() override { ++willDestroyCalls; }
    void Deactivate(int mode) override { deactivateModes.push_back(mode); }

    // A native message callback for the test classes: records into the receiver.
    static void RecordMessage(Component* receiver, int messageID, MessageData& data)
    {
        // The cast is unchecked: this callback may only be registered for classes derived from
        // RecordingComponent.
        auto& self = *static_cast<RecordingComponent*>(receiver);
        // received and receivedData grow together, so entry i of one belongs to entry i of the
        // other. The data is stored as a copy, taken before onMessage runs.
        self.received.push_back(messageID);
        self.receivedData.push_back(data);
        if (self.onMessage)
            self.onMessage(self, messageID);
    }
    // A second callback, to tell a class's own callback from an inherited one.
    static void RecordMessageOwn(Component* receiver, int messageID, MessageData& data)
    {
        // A message arriving here lands in both lists, one arriving through RecordMessage only in
        // received. After message 5 by this callback and 6 by the other, ownReceived is {5} and
        // received is {5, 6}.
        static_cast<RecordingComponent*>(receiver)->ownReceived.push_back(messageID);
        RecordMessage(receiver, messageID, data);
    }

    int supportedMessages = 0;
    std::vector<int> afterLoadModes;
    std::vector<int> maskChanges;
    std::vector<int> deactivateModes;
    int willDestroyCalls = 0;
    std::vector<int> received;
    std::vector<int> ownReceived;
    std::vector<MessageData> receivedData;
    std::function<void(RecordingComponent&, int)> onAfterLoad;
    std::function<void(RecordingComponent&, int)> onMessage;
    // Runs in the destructor: what the component can still see of its game object.
    std::function<void(RecordingComponent&)> onDestroy;
};

// Component classes: TestComponent, TestDerivedComponent (derived from it) and an unrelated
// TestOtherComponent.
class TestComponent : public RecordingComponent
{
    DECLARE_OBJECT_CLASS(TestComponent, RecordingComponent, 217)
public:
    TestComponent(MemoryLabel label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
};

class TestDerivedComponent : public TestComponent
{
    DECLARE_OBJECT_CLASS(TestDerivedComponent, TestComponent, 218)
public:
    TestDerivedComponent(MemoryLabel label, ObjectCreationMode mode) : TestComponent(label, mode) {}
};

class TestOtherComponent : public RecordingComponent
{
    DECLARE_OBJECT_CLASS(TestOtherComponent, RecordingComponent, 219)
public:
    TestOtherComponent(MemoryLabel label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
};

// The base passed here is Component, although the C++ base is RecordingComponent, because that
// class has no registration function of its own.
inline void RegisterTestComponentClass()
{
    RegisterClassAfterBase<TestComponent>(&RegisterComponentClass, false);
}
// Names TestComponent's registration as its base, so the registered tree has the same parent and
// child as the C++ classes.
inline void RegisterTestDerivedComponentClass()
{
    RegisterClassAfterBase<TestDerivedComponent>(&RegisterTestComponentClass, false);
}
inline void RegisterTestOtherComponentClass()
{
    RegisterClassAfterBase<TestOtherComponent>(&RegisterComponentClass, false);
}

inline void RegisterTestAbstractThingClass()
{
    RegisterClassAfterBase<TestAbstractThing>(&RegisterEditorExtensionClass, true);
}
inline void RegisterTestConcreteThingClass()
{
    RegisterClassAfterBase<TestConcreteThing>(&RegisterTestAbstractThingClass, false);
}
inline void RegisterTestGlobalManagerClass()
{
    RegisterClassAfterBase<TestGlobalManager>(&RegisterGlobalGameManagerClass, false);
}
inline void RegisterTestLevelManagerClass()
{
    RegisterClassAfterBase<TestLevelManager>(&RegisterLevelGameManagerClass, false);
}
inline void RegisterTestNamedAssetClass()
{
    RegisterClassAfterBase<TestNamedAsset>(&RegisterNamedObjectClass, false);
}

// The engine's classes and the test classes, registered and initialised once per process.
inline void EnsureObjectModelInitialized()
{
    // TestConcreteThing stands for all the test classes, since they are registered together below.
    // If the instance ID map is gone or the class is no longer registered, the whole set-up runs
    // again.
    if (GetInstanceIDMap() != nullptr && Object::ClassIDToRTTI(TestConcreteThing::GetClassIDStatic()) != nullptr &&
        Object::IsClassRegistered(TestConcreteThing::GetClassIDStatic()))
        return;
    RegisterAllClasses();
    // Test classes take IDs above the player's (up to 290), and the class map keeps those an
    // earlier case of the process registered: the derivation matrix needs room for them.
    RegisterMaximumClassID(300);
    // The literal IDs here must match those in the DECLARE_OBJECT_CLASS lines above; a new test
    // class needs both, and an ID within the maximum set above.
    RegisterClassCallbacks(211, &RegisterTestAbstractThingClass, nullptr, nullptr);
    RegisterClassCallbacks(212, &RegisterTestConcreteThingClass, nullptr, nullptr);
    RegisterClassCallbacks(213, &RegisterTestGlobalManagerClass, nullptr, nullptr);
    RegisterClassCallbacks(214, &RegisterTestLevelManagerClass, nullptr, nullptr);
    RegisterClassCallbacks(215, &RegisterTestNamedAssetClass, nullptr, nullptr);
    RegisterClassCallbacks(217, &RegisterTestComponentClass, nullptr, nullptr);
    RegisterClassCallbacks(218, &RegisterTestDerivedComponentClass, nullptr, nullptr);
    RegisterClassCallbacks(219, &RegisterTestOtherComponentClass, nullptr, nullptr);
    // Comes last, once the callbacks of the engine's and the test classes are all in place.
    Object::InitializeAllClasses();
}

// Needs EnsureObjectModelInitialized first, as the object is made from T's class ID rather than by
// a direct constructor call. The cast back to T relies on that ID being registered for T itself.
template <class T>
T* NewTestObject(int instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), instanceID, kMemBaseObject, mode));
}
