#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"

#include <vector>

// Classes for tests, with IDs no engine class uses.
class TestAbstractThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestAbstractThing, EditorExtension, 211)
public:
    TestAbstractThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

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
    if (GetInstanceIDMap() != nullptr && Object::ClassIDToRTTI(TestConcreteThing::GetClassIDStatic()) != nullptr &&
        Object::IsClassRegistered(TestConcreteThing::GetClassIDStatic()))
        return;
    RegisterAllClasses();
    RegisterClassCallbacks(211, &RegisterTestAbstractThingClass, nullptr, nullptr);
    RegisterClassCallbacks(212, &RegisterTestConcreteThingClass, nullptr, nullptr);
    RegisterClassCallbacks(213, &RegisterTestGlobalManagerClass, nullptr, nullptr);
    RegisterClassCallbacks(214, &RegisterTestLevelManagerClass, nullptr, nullptr);
    RegisterClassCallbacks(215, &RegisterTestNamedAssetClass, nullptr, nullptr);
    Object::InitializeAllClasses();
}

template <class T>
T* NewTestObject(int instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), instanceID, kMemBaseObject, mode));
}
