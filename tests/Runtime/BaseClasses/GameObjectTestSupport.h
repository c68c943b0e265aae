#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "TestSupport/TestObjects.h"
#include "TestSupport/VectorCacheWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The callbacks every test process registers for the test component classes:
//   TestComponent (217): OnLayersChanged, OnDidAddComponent (parameter 2), OnDidModifyMesh,
//     OnDidModifyMeshBounds, OnDidModifyMeshDelete, OnTerrainChanged (int);
//   TestDerivedComponent (218): its own OnDidModifyMesh, the rest inherited;
//   TestOtherComponent (219): OnTransformChanged with parameter 0 (any data).
inline void RegisterTestMessageCallbacks()
{
    RegisterMessageCallback(217, kOnLayersChanged, &RecordingComponent::RecordMessage);
    RegisterMessageCallback(217, kOnDidAddComponent, &RecordingComponent::RecordMessage, 2);
    RegisterMessageCallback(217, kOnDidModifyMesh, &RecordingComponent::RecordMessage);
    RegisterMessageCallback(217, kOnDidModifyMeshBounds, &RecordingComponent::RecordMessage);
    RegisterMessageCallback(217, kOnDidModifyMeshDelete, &RecordingComponent::RecordMessage);
    RegisterMessageCallback(217, kOnTerrainChanged, &RecordingComponent::RecordMessage, kMessageDataInt);
    RegisterMessageCallback(218, kOnDidModifyMesh, &RecordingComponent::RecordMessageOwn);
    RegisterMessageCallback(219, kOnTransformChanged, &RecordingComponent::RecordMessage, 0);
}

// The object model, the message numbering and tables and the built-in tags, once per process.
inline void EnsureGameObjectTestsInitialized()
{
    EnsureObjectModelInitialized();
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    GetMessageHandler().InitializeMessageIdentifiers();
    RegisterDefaultTagsAndLayerMasks();
    RegisterTestMessageCallbacks();
    InitializeMessageHandlers();
}

class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureGameObjectTestsInitialized(); }
    void TearDown() override
    {
        // Components first: destroying a game object leaves its components alone.
        std::vector<Object*> others;
        for (Object* object : m_Made)
        {
            if (object->IsDerivedFrom(Component::GetClassIDStatic()))
                DestroySingleObject(object);
            else
                others.push_back(object);
        }
        for (Object* object : others)
            DestroySingleObject(object);
    }

    template <class T>
    T* Make()
    {
        T* object = NewTestObject<T>();
        m_Made.push_back(object);
        return object;
    }
    GameObject* MakeGameObject(const char* name = "")
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->ResetDefaults();
        gameObject->SetName(name);
        return gameObject;
    }
    template <class T>
    T* Attach(GameObject& gameObject)
    {
        T* component = Make<T>();
        gameObject.AddComponentInternal(*component);
        return component;
    }
    // Takes ownership of an object made elsewhere, for clean-up.
    void Own(Object* object) { m_Made.push_back(object); }
    void Forget(Object* object) { std::erase(m_Made, object); }

    std::vector<Object*> m_Made;
};

inline std::vector<uint8_t> WriteObject(Object& object, int flags = 0)
{
    VectorCacheWriter writer(4096);
    BinaryWriteTransfer transfer(flags);
    transfer.Init(&writer);
    object.TransferBinaryWrite(transfer);
    transfer.CompleteWriting();
    return writer.Bytes();
}

// Reads over the whole of bytes; the position reached.
inline size_t ReadObject(std::vector<uint8_t> bytes, Object& object, int flags = 0)
{
    const size_t size = bytes.size();
    // Keep one addressable block.
    bytes.resize(size + 1);
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks reader(&block, size, size + 1);
    BinaryReadTransfer transfer(flags);
    transfer.Init(&reader, 0, size);
    object.TransferBinaryRead(transfer);
    return transfer.End();
}
