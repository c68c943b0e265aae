#pragma once

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <deque>
#include <vector>

// A transient renderer that records what its mesh tells it.
class RecordingIntermediateRenderer : public IntermediateRenderer
{
public:
    RecordingIntermediateRenderer()
        : IntermediateRenderer(Matrix4x4f::identity, nullptr, PPtr<Tovak::Material>(), 0, true, true, 0)
    {
    }
    void OnMeshDestroyed() override
    {
        ++destroyedCalls;
        mesh = nullptr;
        if (onDestroyed)
            onDestroyed();
    }
    void OnMeshBoundsChanged() override { ++boundsCalls; }

    Mesh* mesh = nullptr;
    int destroyedCalls = 0;
    int boundsCalls = 0;
    std::function<void()> onDestroyed;
};

// Meshes on the recording device, whose buffers are recording buffers.
class MeshTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        SetGfxDevice(&m_Device);
        m_Device.vboAnswer = &m_VBO;
    }
    void TearDown() override
    {
        m_UserNodes.clear();
        GameObjectTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // A mesh as code makes one: reset, then its after-load step (which creates the buffer).
    Mesh* MakeMesh()
    {
        Mesh* mesh = Make<Mesh>();
        mesh->ResetDefaults();
        mesh->AfterLoad(0);
        return mesh;
    }
    // A mesh with count vertices along x and the given list indices in one sub-mesh.
    Mesh* MakeMesh(std::uint32_t count, const std::vector<std::uint16_t>& indices)
    {
        Mesh* mesh = MakeMesh();
        std::vector<Vector3f> positions;
        for (std::uint32_t i = 0; i < count; ++i)
            positions.emplace_back(static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
        mesh->SetVertices(positions.data(), count);
        if (!indices.empty())
        {
            EXPECT_TRUE(mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false));
        }
        return mesh;
    }
    // A component that receives the mesh's messages.
    TestComponent* AddUser(Mesh& mesh)
    {
        TestComponent* user = Make<TestComponent>();
        LinkedListElement<Tovak::Component>& node = m_UserNodes.emplace_back(user);
        mesh.AddObjectUser(node);
        return user;
    }
    LinkedListElement<Tovak::Component>& NodeOf(Tovak::Component* user)
    {
        for (LinkedListElement<Tovak::Component>& node : m_UserNodes)
            if (node.GetData() == user)
                return node;
        return m_UserNodes.front();
    }

    RecordingGfxDevice m_Device;
    RecordingVBO m_VBO;
    std::deque<LinkedListElement<Tovak::Component>> m_UserNodes;
};
