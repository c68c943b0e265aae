#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/GameCode/Behaviour.h"

#include <vector>

// A drawable with fixed world bounds and layer that counts what the scene and culler ask of it.
class FakeRenderer : public BaseRenderer
{
public:
    explicit FakeRenderer(const AABB& bounds = AABB(), int layer = 0) : BaseRenderer(kRendererMesh), layer(layer)
    {
        m_TransformInfo.worldAABB = bounds;
        worldBounds = bounds;
    }

    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override
    {
        ++transformUpdates;
        m_TransformInfo.worldAABB = worldBounds;
    }
    void RendererBecameVisible() override
    {
        BaseRenderer::RendererBecameVisible();
        ++becameVisible;
    }
    void RendererBecameInvisible() override
    {
        BaseRenderer::RendererBecameInvisible();
        ++becameInvisible;
    }
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Tovak::Material> GetMaterial(int) const override { return PPtr<Tovak::Material>(); }
    void SetSceneHandle(int newHandle) override
    {
        handle = newHandle;
        handlesTold.push_back(newHandle);
    }
    void SendWillRenderObject() override
    {
        ++willRenderObject;
        if (onWillRenderObject)
            onWillRenderObject(*this);
    }
    void MarkDirty()
    {
        m_MatrixDirty = true;
        m_BoundsDirty = true;
    }
    void SetCustomProperties(MaterialPropertyBlock* block) { m_CustomProperties = block; }

    AABB worldBounds;
    int layer = 0;
    int handle = -1;
    int transformUpdates = 0;
    int becameVisible = 0;
    int becameInvisible = 0;
    int willRenderObject = 0;
    std::vector<int> handlesTold;
    void (*onWillRenderObject)(FakeRenderer&) = nullptr;
};

// A 20-unit cube around the origin; plane 5 is the far plane (z <= 10).
inline CullingParameters CubeParameters()
{
    CullingParameters p;
    const Vector3f normals[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                 Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    for (int i = 0; i < 6; ++i)
        p.planes[i] = Plane(normals[i], 10.0f);
    p.planeCount = 6;
    p.cullingMask = 0xffffffffu;
    return p;
}

// Registers the renderer and remembers its handle, as a component renderer would.
inline int Register(Tovak::Scene& scene, FakeRenderer& renderer)
{
    renderer.handle = scene.AddRenderer(renderer);
    return renderer.handle;
}

// Removes the renderer the way a component renderer does: handle forgotten.
inline void Unregister(Tovak::Scene& scene, FakeRenderer& renderer)
{
    scene.RemoveRenderer(renderer.handle);
    renderer.handle = -1;
}

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Renderer.h"
#include "tests/TestSupport/TestObjects.h"

#include <functional>

// A concrete component renderer with unit local bounds; counts its updates and lets a test act
// from inside one.
class TestRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TestRenderer, Renderer, 210)
public:
    TestRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    void Render(int subset, const ChannelAssigns&) override { renderedSubsets.push_back(subset); }
    void UpdateLocalAABB() override { m_TransformInfo.localAABB = localBounds; }
    void UpdateRenderer() override
    {
        ++updates;
        if (onUpdate)
            onUpdate(*this);
        Renderer::UpdateRenderer();
    }

    AABB localBounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f)};
    int updates = 0;
    std::vector<int> renderedSubsets;
    std::function<void(TestRenderer&)> onUpdate;
};

// Records the visibility and culling messages its game object receives.
class VisibilityRecorder : public RecordingComponent
{
    DECLARE_OBJECT_CLASS(VisibilityRecorder, RecordingComponent, 206)
public:
    VisibilityRecorder(MemoryLabel label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
    int Count(const MessageIdentifier& message) const
    {
        int count = 0;
        for (int id : received)
            count += id == message.messageID ? 1 : 0;
        return count;
    }
};

// A cloth component for the cloth renderer (an interactive cloth, as the renderer requires one):
// the cloth's own buffers, which the test fills, and a count of syncs. It never builds a kit cloth.
class TestCloth : public Tovak::InteractiveCloth
{
    DECLARE_OBJECT_CLASS(TestCloth, Tovak::InteractiveCloth, 204)
public:
    TestCloth(MemoryLabel label, ObjectCreationMode mode) : Tovak::InteractiveCloth(label, mode) {}
    void Create() override {}
    void SyncMeshBuffers() override
    {
        ++syncs;
        Tovak::InteractiveCloth::SyncMeshBuffers();
    }

    int syncs = 0;
};

inline void RegisterRendererTestClasses()
{
    RegisterClassCallbacks(
        204, [] { RegisterClassAfterBase<TestCloth>(&RegisterInteractiveClothClass, false); }, nullptr, nullptr);
    RegisterClassCallbacks(
        210, [] { RegisterClassAfterBase<TestRenderer>(&RegisterRendererClass, false); }, nullptr, nullptr);
    RegisterClassCallbacks(
        206, [] { RegisterClassAfterBase<VisibilityRecorder>(&RegisterComponentClass, false); },
        [] {
            for (const MessageIdentifier* message : {&kOnBecameVisible, &kOnBecameInvisible, &kOnWillRenderObject,
                                                     &kOnPreCull})
                RegisterMessageCallback(206, *message, &RecordingComponent::RecordMessage);
        },
        nullptr);
}
