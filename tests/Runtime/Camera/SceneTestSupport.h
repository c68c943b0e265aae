#pragma once

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderPipelineHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Camera/RendererTestSupport.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestObjects.h"

#include <string>
#include <vector>

// Records the render messages its game object receives (OnPreRender, OnPostRender).
class RenderEventRecorder : public RecordingComponent
{
    DECLARE_OBJECT_CLASS(RenderEventRecorder, RecordingComponent, 216)
public:
    RenderEventRecorder(MemoryLabel label, ObjectCreationMode mode) : RecordingComponent(label, mode) {}
};

inline void RegisterRenderEventRecorderClass()
{
    RegisterClassAfterBase<RenderEventRecorder>(&RegisterComponentClass, false);
}

inline void InitializeRenderEventRecorderClass()
{
    RegisterMessageCallback(216, kOnPreRender, &RecordingComponent::RecordMessage);
    RegisterMessageCallback(216, kOnPostRender, &RecordingComponent::RecordMessage);
}

// The engine's classes with their message callbacks, once per process.
inline void InitializeSceneTestClasses()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    RegisterClassCallbacks(216, &RegisterRenderEventRecorderClass, &InitializeRenderEventRecorderClass, nullptr);
    RegisterRendererTestClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    CallClassInitFunctions();
    InitializeMessageHandlers();
}

// A render texture with an instance ID, so cameras can refer to it.
struct TestRenderTexture
{
    TestRenderTexture(int width, int height, int dimension = 2) : texture(kMemTexture, kCreateObjectDefault)
    {
        texture.SetWidth(width);
        texture.SetHeight(height);
        texture.SetCubemap(dimension == 4);
        Object::AllocateInstanceID(texture);
    }
    RenderTexture* operator&() { return &texture; }
    RenderTexture texture;
};

// Cameras on active game objects, rendered on the recording device of a 480 x 320 window with
// the ES 2.0 capabilities (shader level 30, programmable). Render loops record the cameras
// they draw, by game object name.
class SceneFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeSceneTestClasses(); }

    void SetUp() override
    {
        GetGraphicsCaps().Reset();
        GetGraphicsCaps().shaderLevel = 30;
        GetGraphicsCaps().hasVertexPrograms = true;
        SetGfxDevice(&m_Device);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        s_Rendered = &m_Rendered;
        RenderPipelineHooks hooks;
        hooks.doRenderLoop = [](Camera& camera, int, std::vector<VisibleNode>&) {
            s_Rendered->push_back(camera.GetGameObject()->GetName());
        };
        SetRenderPipelineHooks(hooks);
    }

    void TearDown() override
    {
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
                DestroyObjectImmediate(object);
        m_Objects.clear();
        SetRenderPipelineHooks(RenderPipelineHooks());
        GetRenderManager().SetCurrentCamera(nullptr);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        SetGfxDevice(nullptr);
        GetGraphicsCaps().Reset();
        s_Rendered = nullptr;
    }

    // An enabled camera at that depth, listed with the render manager; optionally with a
    // recorder of its render messages.
    Camera* NewCamera(const char* name, float depth = 0.0f, bool withRecorder = false)
    {
        Tovak::GameObject* gameObject = withRecorder
                                            ? CreateGameObject(name, "Transform", "Camera", "RenderEventRecorder", nullptr)
                                            : CreateGameObject(name, "Transform", "Camera", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Camera* camera = gameObject->QueryComponent<Camera>();
        camera->SetDepth(depth);
        return camera;
    }

    static RenderEventRecorder* Recorder(Camera& camera)
    {
        return camera.GetGameObject()->QueryComponent<RenderEventRecorder>();
    }

    std::vector<std::string> TakeRendered()
    {
        std::vector<std::string> rendered;
        rendered.swap(m_Rendered);
        return rendered;
    }

    RecordingGfxDevice m_Device;
    std::vector<int> m_Objects;
    std::vector<std::string> m_Rendered;
    static inline std::vector<std::string>* s_Rendered = nullptr;
};

// A scene fixture whose level has a scene registry installed.
class LevelSceneFixture : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_Scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, m_Scene);
    }
    void TearDown() override
    {
        SceneFixture::TearDown();
        SetManagerInContext(kScene, nullptr);
        DestroyObjectImmediate(m_Scene);
    }

    // One frame of the scene's visibility bookkeeping around a culling pass of the camera.
    void Frame(Camera& camera)
    {
        m_Scene->ReportBecameInvisible();
        Renderer::UpdateAllPendingRenderers();
        m_Scene->BeginCameraCulling();
        camera.Cull();
        m_Scene->ProcessPendingRemovals();
    }

    Tovak::Scene* m_Scene = nullptr;
};
