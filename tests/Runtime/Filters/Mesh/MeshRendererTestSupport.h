/*
 * Builds small scenes of mesh renderers and records what they send to the graphics device, so that
 * tests can count draws and batches. SetUp installs the recording device, a dynamic buffer and
 * fresh build settings; the factory helpers then create meshes and game objects and note their
 * instance ids in m_Objects. Draw turns renderers into batch instances and passes them to
 * RenderMultiple, whose calls are then read back from the device and from its per-mesh buffers.
 * TearDown destroys the noted objects by id while the device is still installed.
 */
#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "TestSupport/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

// The recording device with a vertex buffer of its own for every mesh.
class BufferPerMeshDevice : public RecordingGfxDevice
{
public:
    // The base version runs for its side effects and its result is dropped; the caller gets a new
    // buffer that this device owns.
    VBO* CreateVBO() override
    {
        RecordingGfxDevice::CreateVBO();
        return &buffers.emplace_back();
    }
    // Adds up the kDraw calls of the per-mesh buffers. Custom draws, which static batches use, are
    // a different kind and are not included.
    int CountDraws() const
    {
        int draws = 0;
        for (const RecordingVBO& buffer : buffers)
            draws += buffer.Count(RecordingVBO::kDraw);
        return draws;
    }
    // A deque, because emplace_back leaves the addresses of existing elements alone and meshes
    // hold on to the pointers they were given. ClearCalls on the device does not reach these
    // buffers, so a test that draws the same meshes several times has to clear each buffer too.
    std::deque<RecordingVBO> buffers;
};

// A dynamic buffer that grants every chunk and keeps nothing.
class GrantingDynamicVBO : public DynamicVBO
{
public:
    // The storage is reused, so the returned pointers hold only until the next call.
    bool GetChunk(std::uint32_t mask, std::uint32_t maxVertices, std::uint32_t maxIndices, int, void** outVertices,
                  void** outIndices) override
    {
        // The slack on both sizes keeps the vectors from being empty, so a request for zero
        // vertices or indices still yields non-null pointers. A request for 100 indices gets 104.
        m_Vertices.assign(static_cast<size_t>(maxVertices) * StreamInfo::GetChannelsByteSize(mask) + 16, 0);
        m_Indices.assign(static_cast<size_t>(maxIndices) + 4, 0);
        *outVertices = m_Vertices.data();
        *outIndices = m_Indices.data();
        return true;
    }
    void ReleaseChunk(std::uint32_t, std::uint32_t) override {}
    void DrawChunk(const ChannelAssigns&, int) override { ++draws; }
    // Counted apart from the per-mesh buffers, so these draws do not show up in CountDraws.
    int draws = 0;

private:
    std::vector<std::uint8_t> m_Vertices;
    std::vector<std::uint16_t> m_Indices;
};

// Mesh filters and mesh renderers on game objects, drawn on the recording device.
class MeshRendererTest : public ::testing::Test
{
protected:
    // Runs once per test suite, so a suite on a derived fixture runs it again.
    static void SetUpTestSuite() { InitializeSceneTestClasses(); }

    void SetUp() override
    {
        // The capabilities are global; resetting them here and in TearDown keeps one test's
        // changes from the next.
        GetGraphicsCaps().Reset();
        SetGfxDevice(&m_Device);
        m_Device.dynamicVBOAnswer = &m_Dynamic;
        // New for each test, so one that turns dynamic batching off does not affect the others.
        m_Settings = NewTestObject<BuildSettings>();
        SetManagerInContext(kBuildSettings, m_Settings);
        // Position, normal and first texture coordinate: 3 channels.
        m_Channels.Bind(kShaderChannelVertex, 1);
        m_Channels.Bind(kShaderChannelNormal, 3);
        // The number of bound channels counts towards the dynamic batching limit: with these
        // three, a mesh of 300 vertices comes to 900 and still fits.
        m_Channels.Bind(kShaderChannelTexCoord0, 5);
    }
    void TearDown() override
    {
        // Looks each object up by id, so one that the test has already destroyed is skipped rather
        // than freed twice.
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
            {
                // Components are never noted in m_Objects, so they have to go together with their
                // game object. Meshes stand alone and are destroyed singly.
                if (object->IsDerivedFrom(Tovak::GameObject::GetClassIDStatic()))
                    DestroyObjectImmediate(object);
                else
                    DestroySingleObject(object);
            }
        m_Objects.clear();
        // Cleared before the object is destroyed, so the context does not keep a dangling pointer.
        SetManagerInContext(kBuildSettings, nullptr);
        DestroySingleObject(m_Settings);
        // Comes after the objects are gone, since the meshes use buffers that belong to m_Device.
        SetGfxDevice(nullptr);
        GetGraphicsCaps().Reset();
    }

    // The mesh starts without geometry and is destroyed by TearDown; a test may also destroy it
    // earlier.
    Mesh* NewMesh()
    {
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        mesh->AfterLoad(0);
        m_Objects.push_back(mesh->GetInstanceID());
        return mesh;
    }
    // Cubes of the given edge, offset along x, each its own sub-mesh of one mesh: 24 vertices
    // with normals and texture coordinates per cube.
    Mesh* NewCubes(int count = 1, float edge = 1.0f, float spacing = 2.0f)
    {
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uvs;
        std::vector<std::vector<std::uint16_t>> indices(static_cast<size_t>(count));
        const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        for (int k = 0; k < count; ++k)
            for (int face = 0; face < 6; ++face)
            {
                // The face number picks an axis by its half and a direction by its parity: face 3
                // gives axis 1 and -1, so the normal is (0, -1, 0).
                const Vector3f n = axes[face / 2] * (face % 2 == 0 ? 1.0f : -1.0f);
                // The other two axes in cyclic order span the face; for face 3 they are z and x.
                const Vector3f u = axes[(face / 2 + 1) % 3];
                const Vector3f v = axes[(face / 2 + 2) % 3];
                // Indices have 16 bits, so at 24 vertices per cube they would wrap beyond 2730
                // cubes.
                const std::uint16_t first = static_cast<std::uint16_t>(positions.size());
                const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                for (const auto& c : corners)
                {
                    // Normal plus or minus both face axes is a corner of a cube of edge 2, hence
                    // the half. With the defaults, cube 2 is centred at x 4 and reaches from 3.5
                    // to 4.5.
                    positions.push_back((n + u * c[0] + v * c[1]) * (edge * 0.5f) +
                                        Vector3f(spacing * static_cast<float>(k), 0, 0));
                    normals.push_back(n);
                    uvs.emplace_back(c[0], c[1]);
                }
                // Two triangles that share the diagonal from corner 0 to corner 2, which makes 36
                // indices per cube.
                for (int i : {0, 1, 2, 0, 2, 3})
                    indices[static_cast<size_t>(k)].push_back(static_cast<std::uint16_t>(first + i));
            }
        const std::uint32_t vertexCount = static_cast<std::uint32_t>(positions.size());
        mesh->SetVertices(positions.data(), vertexCount);
        mesh->SetNormals(normals.data(), vertexCount);
        mesh->SetUV(0, uvs.data(), vertexCount);
        // The sub-meshes have to exist before triangles are assigned to them.
        mesh->SetSubMeshCount(static_cast<std::uint32_t>(count));
        // EXPECT rather than ASSERT, since ASSERT works only in functions that return void.
        for (int k = 0; k < count; ++k)
            EXPECT_TRUE(mesh->SetTrianglesU16(indices[static_cast<size_t>(k)].data(),
                                              static_cast<std::uint32_t>(indices[static_cast<size_t>(k)].size()),
                                              static_cast<std::uint32_t>(k), false));
        return mesh;
    }
    // A triangle fan of the given vertex count with positions, normals and uvs.
    Mesh* NewFan(std::uint32_t vertexCount)
    {
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> positions(vertexCount), normals(vertexCount, Vector3f(0, 0, 1));
        std::vector<Vector2f> uvs(vertexCount);
        std::vector<std::uint16_t> indices;
        // The y value alternates between 0 and 1 so that the points do not all lie on one line.
        for (std::uint32_t i = 0; i < vertexCount; ++i)
            positions[i] = Vector3f(static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
        // Written as i + 1 < vertexCount so that a count of 0 does not wrap around. Fewer than 3
        // vertices give no triangles; 300 give 298 triangles and 894 indices.
        for (std::uint32_t i = 1; i + 1 < vertexCount; ++i)
            indices.insert(indices.end(), {0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
        mesh->SetVertices(positions.data(), vertexCount);
        mesh->SetNormals(normals.data(), vertexCount);
        mesh->SetUV(0, uvs.data(), vertexCount);
        EXPECT_TRUE(mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false));
        return mesh;
    }

    MeshRenderer* NewRenderer(Mesh* mesh, const Vector3f& position = Vector3f(0, 0, 0),
                              const Vector3f& scale = Vector3f(1, 1, 1), const char* name = "r")
    {
        // The mesh goes in through the filter, which hands it to the renderer beside it. Several
        // renderers may share one mesh.
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Transform* transform = gameObject->QueryComponent<Transform>();
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
        return gameObject->QueryComponent<MeshRenderer>();
    }
    // A renderer drawing sub-mesh subset of a combined mesh under the root.
    MeshRenderer* NewBatchedRenderer(Mesh* combined, std::uint32_t subset, Transform* root)
    {
        MeshRenderer* renderer = NewRenderer(combined);
        // Subset indices belong to material slots, so slot 0 has to exist before its subset is
        // set.
        if (renderer->GetMaterialCount() == 0)
            renderer->SetMaterialCount(1);
        // The cast lets tests pass 0xFFFFFFFF to get a subset of -1.
        renderer->SetSubsetIndex(0, static_cast<int>(subset));
        renderer->SetStaticBatchRoot(root);
        return renderer;
    }
    Transform* NewRoot(const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Tovak::GameObject* gameObject = CreateGameObject("root", "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Transform* transform = gameObject->QueryComponent<Transform>();
        transform->SetLocalScale(scale);
        return transform;
    }

    // As the render loops queue a renderer: its cached matrix and type, material 0's subset.
    static BatchInstance InstanceOf(MeshRenderer& renderer)
    {
        // The matrix and type below are read from the renderer's cache, so it has to be refreshed
        // first. An instance is a snapshot: moving the transform afterwards does not change it.
        renderer.RefreshTransformInfo();
        BatchInstance instance;
        instance.xform = renderer.GetTransformInfo().worldMatrix;
        instance.renderer = &renderer;
        instance.subsetIndex = renderer.GetSubsetIndex(0);
        instance.xformType = renderer.GetTransformInfo().transformType;
        return instance;
    }
    // Keeps the order of the renderers, which matters because groups form from neighbours. The
    // same renderer may appear more than once.
    void Draw(const std::vector<MeshRenderer*>& renderers)
    {
        std::vector<BatchInstance> instances;
        for (MeshRenderer* renderer : renderers)
            instances.push_back(InstanceOf(*renderer));
        MeshRenderer::RenderMultiple(instances.data(), instances.size(), m_Channels);
    }

    BufferPerMeshDevice m_Device;
    GrantingDynamicVBO m_Dynamic;
    BuildSettings* m_Settings = nullptr;
    ChannelAssigns m_Channels;
    std::vector<int> m_Objects;
};
