/*
 * Builds a small lit-up world for camera tests and hands back the pixels it draws. SetUp starts
 * the shader fixture, then installs its own quality settings and scene in the manager context, and
 * only then creates the camera. Frame() takes the scene through pending renderer updates, culling,
 * drawing and removals, in that order, before it reads the device. TearDown destroys whatever is
 * listed in m_Objects first and the managers after, so the scene outlives those objects.
 */
#pragma once

// A scene, quality settings and one perspective camera at (0, 0, -4) looking down +z that draws
// through the forward loop on the real ES 2.0 device (or, given GLESShaderFixture, the ES 1.x
// one); Frame() renders and reads the pixels back.
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"

#include <cstdint>
#include <vector>

template <int Size, class ShaderFixture = GLES20ShaderFixture>
class CameraGLES20Fixture : public ShaderFixture
{
protected:
    static constexpr int kSize = Size;
    static constexpr float kCameraZ = -4.0f;

    void SetUp() override
    {
        {
            // Holds the log output of class and shader setup. Its scope closes before the scene is
            // built, so it does not capture later messages.
            LogCapture quiet;
            InitializeSceneTestClasses();
            this->SetUpShaders(kSize);
        }
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        m_Quality = NewTestObject<QualitySettings>();
        m_Quality->ResetDefaults();
        // Saved before it is replaced, so TearDown can put the same manager back.
        m_PreviousQuality = GetManagerPtrFromContext(kQualitySettings);
        SetManagerInContext(kQualitySettings, m_Quality);
        m_Scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, m_Scene);

        Tovak::GameObject* cameraObject = CreateGameObject("Cam", "Transform", "Camera", nullptr);
        m_Objects.push_back(cameraObject->GetInstanceID());
        m_Camera = cameraObject->QueryComponent<Camera>();
        cameraObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, kCameraZ));
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    }
    void TearDown() override
    {
        // Newest first, so the camera, pushed first, goes last. An ID whose object is already gone
        // gives null and is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = InstanceIdToObject(*it))
                DestroyObjectImmediate(object);
        // The context lets go of the scene before it is destroyed.
        SetManagerInContext(kScene, nullptr);
        DestroySingleObject(m_Scene);
        SetManagerInContext(kQualitySettings, m_PreviousQuality);
        DestroySingleObject(m_Quality);
        GetRenderManager().SetCurrentCamera(nullptr);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        this->TearDownShaders({Mesh::GetClassIDStatic(), Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic()});
    }

    // Runs before the scene's culling each frame.
    virtual void BeforeCulling() {}

    std::vector<std::uint8_t> Frame()
    {
        Renderer::UpdateAllPendingRenderers();
        BeforeCulling();
        m_Scene->BeginCameraCulling();
        m_Camera->SetRenderingPath(1);
        m_Camera->Cull();
        m_Camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
        m_Scene->ProcessPendingRemovals();
        // Four bytes a pixel: a Size of 64 gives 64 * 64 * 4 = 16384. The cast makes the product a
        // size_t.
        std::vector<std::uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4);
        EXPECT_TRUE(this->Device().ReadPixels(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    QualitySettings* m_Quality = nullptr;
    GameManager* m_PreviousQuality = nullptr;
    Tovak::Scene* m_Scene = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<int> m_Objects;
};
