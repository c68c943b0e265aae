#pragma once

#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUILayer.h"

#include <vector>

// An element with a fixed rectangle that records its draws, by instance ID.
class FakeGUIElement : public GUIElement
{
    DECLARE_OBJECT_CLASS(FakeGUIElement, GUIElement, 203)
public:
    FakeGUIElement(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    void RenderGUIElement(const Rectf& cameraRect) override
    {
        s_Drawn.push_back(GetInstanceID());
        s_LastCameraRect = cameraRect;
    }
    Rectf GetScreenRect(const Rectf&) override { return rect; }

    Rectf rect{0.0f, 0.0f, 10.0f, 10.0f};
    static inline std::vector<int> s_Drawn;
    static inline Rectf s_LastCameraRect;
};

// The scene fixture's classes plus the fake element.
class GUIFixture : public SceneFixture
{
protected:
    static void SetUpTestSuite()
    {
        SceneFixture::SetUpTestSuite();
        if (!Object::IsClassRegistered(203))
        {
            RegisterClassAfterBase<FakeGUIElement>(&RegisterGUIElementClass, false);
            Object::InitializeAllClasses();
        }
    }

    void SetUp() override
    {
        SceneFixture::SetUp();
        FakeGUIElement::s_Drawn.clear();
        // Leftovers of earlier tests' objects leave the set at the first render.
        Registry().ApplyPendingChanges();
    }

    static GUIElementRegistry& Registry() { return *GetGUIElementRegistry(); }

    // A camera covering the 480 x 320 window, with a GUI layer.
    GUILayer* NewLayer(const char* name = "Cam")
    {
        Camera* camera = NewCamera(name);
        std::string error;
        Tovak::Component* layer = AddComponent(*camera->GetGameObject(), 92, nullptr, &error);
        EXPECT_NE(nullptr, layer) << error;
        return static_cast<GUILayer*>(layer);
    }

    FakeGUIElement* NewFake(float z, Rectf rect = Rectf(0.0f, 0.0f, 10.0f, 10.0f), uint32_t layer = 0)
    {
        Tovak::GameObject* gameObject = CreateGameObject("E", "Transform", "FakeGUIElement", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        gameObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        FakeGUIElement* element = gameObject->QueryComponent<FakeGUIElement>();
        element->rect = rect;
        return element;
    }
};
