// Mouse-event dispatch of the engine assembly against script receivers. The render manager's
// camera list, camera rays, the physics ray cast and GUI hit tests are not engine code yet, so
// their internal calls are stood in for here: cameras and targets are laid out as screen
// rectangles, and a "ray" carries the screen point and the index of the camera it starts from.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/Runtime/Mono/MouseReceiverSource.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

using MonoBehaviourTesting::Scripts;

namespace
{
class StubComponent : public Tovak::Component
{
public:
    StubComponent(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode) {}
};
class StubBehaviour : public Behaviour
{
public:
    StubBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
};

#define STAND_IN(Name, BaseClass, ID)                                                 \
    class Name : public BaseClass                                                     \
    {                                                                                 \
        DECLARE_OBJECT_CLASS(Name, BaseClass, ID)                                     \
    public:                                                                           \
        Name(MemoryLabel label, ObjectCreationMode mode) : BaseClass(label, mode) {} \
    };

STAND_IN(Rigidbody, StubComponent, 54)
STAND_IN(Collider, StubComponent, 56)
STAND_IN(GUILayer, StubBehaviour, 92)
STAND_IN(GUIElement, StubBehaviour, 133)

template <class T, void (*RegisterBase)()>
void RegisterStandIn()
{
    RegisterClassAfterBase<T>(RegisterBase, false);
}

struct ScreenRect
{
    float x0, y0, x1, y1;
    bool Contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// What a camera sees: a collider (with its rigid body, if any) or a GUI element over a rectangle.
struct Target
{
    int camera;
    ScreenRect rect;
    Object* hit; // the collider or GUI element
    Rigidbody* body = nullptr;
};

struct MouseWorld
{
    std::vector<Camera*> cameras;
    std::vector<Target> colliders;
    std::vector<Target> elements;
    std::vector<int> masks; // layer masks the ray casts were given
    bool mouseUsed = false;
};
MouseWorld* s_World = nullptr;

struct FakeRay
{
    Vector3f origin;
    Vector3f direction;
};

// Field for field the managed hit record.
struct ManagedRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int faceID;
    float distance;
    float uv[2];
    MonoObject* collider;
};

MonoObject* Wrap(Object* object)
{
    return object != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(object)) : nullptr;
}

MonoArray* FakeAllCameras()
{
    MonoClass* cameraClass = mono_object_get_class(Wrap(s_World->cameras.front()));
    MonoArray* array = mono_array_new(mono_domain_get(), cameraClass, s_World->cameras.size());
    for (size_t i = 0; i < s_World->cameras.size(); ++i)
        mono_array_setref(array, i, Wrap(s_World->cameras[i]));
    return array;
}

int CameraIndex(MonoObject* camera)
{
    Object* object = ScriptingObjectToObject(camera);
    for (size_t i = 0; i < s_World->cameras.size(); ++i)
        if (s_World->cameras[i] == object)
            return static_cast<int>(i);
    return -1;
}

void FakeScreenPointToRay(MonoObject* camera, const Vector3f* position, FakeRay* ray)
{
    *ray = FakeRay{Vector3f(position->x, position->y, static_cast<float>(CameraIndex(camera))), Vector3f(0, 0, 1)};
}

MonoBoolean FakeRaycast(const Vector3f* origin, const Vector3f*, ManagedRaycastHit* hit, float distance, int mask)
{
    s_World->masks.push_back(mask);
    *hit = ManagedRaycastHit{};
    for (const Target& target : s_World->colliders)
    {
        const uint32_t layer = static_cast<Tovak::Component*>(target.hit)->GetGameObject()->GetLayer();
        if (target.camera == static_cast<int>(origin->z) && target.rect.Contains(origin->x, origin->y) &&
            distance > 0.0f && (mask & (1 << layer)) != 0)
        {
            hit->distance = 1.0f;
            hit->collider = Wrap(target.hit);
            return 1;
        }
    }
    return 0;
}

MonoObject* FakeAttachedRigidbody(MonoObject* collider)
{
    Object* object = ScriptingObjectToObject(collider);
    for (const Target& target : s_World->colliders)
        if (target.hit == object)
            return Wrap(target.body);
    return nullptr;
}

MonoObject* FakeGUIHitTest(MonoObject* layer, const Vector3f* position)
{
    const Camera* camera = static_cast<Camera*>(
        static_cast<Tovak::Component*>(ScriptingObjectToObject(layer))->GetGameObject()->QueryComponentByClassID(20));
    for (const Target& target : s_World->elements)
        if (s_World->cameras[target.camera] == camera && target.rect.Contains(position->x, position->y))
            return Wrap(target.hit);
    return nullptr;
}

MonoBoolean FakeGetMouseUsed()
{
    return s_World->mouseUsed ? 1 : 0;
}


// The scripting world with the stand-ins, an input manager and a camera covering 100 x 100
// pixels. For a fresh process only.
class Dispatch
{
public:
    Dispatch()
    {
        ReplaceClassCallbacks(20, &RegisterCameraClass, nullptr, nullptr);
        ReplaceClassCallbacks(54, &RegisterStandIn<Rigidbody, &RegisterComponentClass>, nullptr, nullptr);
        ReplaceClassCallbacks(56, &RegisterStandIn<Collider, &RegisterComponentClass>, nullptr, nullptr);
        ReplaceClassCallbacks(92, &RegisterStandIn<GUILayer, &RegisterBehaviourClass>, nullptr, nullptr);
        ReplaceClassCallbacks(133, &RegisterStandIn<GUIElement, &RegisterBehaviourClass>, nullptr, nullptr);
        // The engine's element classes would register the real element base in the stand-in's place.
        ReplaceClassCallbacks(131, nullptr, nullptr, nullptr);
        ReplaceClassCallbacks(132, nullptr, nullptr, nullptr);
        m_Scripts = std::make_unique<Scripts>();
        // Registered after the engine's own, before the engine assembly loads: these win.
        AddScriptingInternalCall("TovakEngine.Camera::get_allCameras", reinterpret_cast<const void*>(&FakeAllCameras));
        AddScriptingInternalCall("TovakEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
                               reinterpret_cast<const void*>(&FakeScreenPointToRay));
        AddScriptingInternalCall("TovakEngine.Physics::INTERNAL_CALL_Internal_Raycast",
                               reinterpret_cast<const void*>(&FakeRaycast));
        AddScriptingInternalCall("TovakEngine.Collider::get_attachedRigidbody",
                               reinterpret_cast<const void*>(&FakeAttachedRigidbody));
        AddScriptingInternalCall("TovakEngine.GUILayer::INTERNAL_CALL_HitTest", reinterpret_cast<const void*>(&FakeGUIHitTest));
        AddScriptingInternalCall("TovakEngine.GUIUtility::GetMouseUsed", reinterpret_cast<const void*>(&FakeGetMouseUsed));
        m_Ready = m_Scripts->Load(MouseReceiverSource());
        if (!m_Ready)
            return;
        m_Input = static_cast<InputManager*>(
            CreateObjectOfClass(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kInputManager, m_Input);
        s_World = &m_World;
        AddCamera(ScreenRect{0, 0, 100, 100});
        MonoClass* sender = mono_class_from_name(m_Scripts->Player().Manager().GetEngineImage(), "TovakEngine",
                                                 "MouseEventSender");
        m_SendEvents = sender != nullptr ? mono_class_get_method_from_name(sender, "SendEvents", 0) : nullptr;
        m_Ready = m_SendEvents != nullptr;
    }
    ~Dispatch() { s_World = nullptr; }

    bool Ready() const { return m_Ready; }
    MouseWorld& Scene() { return m_World; }

    // A camera that sees what lies beyond the ones before it (clear flags 3: depth only).
    Camera* AddCamera(const ScreenRect& pixels)
    {
        Tovak::GameObject* gameObject = NewGameObject("Camera");
        auto* camera = static_cast<Camera*>(
            CreateObjectOfClass(Camera::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(*camera);
        // The pixels as a viewport of the 100 x 100 window.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f));
        camera->SetNormalizedViewportRect(Rectf(pixels.x0 / 100.0f, pixels.y0 / 100.0f,
                                                (pixels.x1 - pixels.x0) / 100.0f, (pixels.y1 - pixels.y0) / 100.0f));
        camera->SetClearFlags(3);
        m_World.cameras.push_back(camera);
        return camera;
    }

    // A receiver with a collider, seen by the camera over the rectangle.
    Tovak::GameObject* AddCollider(const char* name, const ScreenRect& rect, int camera = 0, bool withBody = false)
    {
        Tovak::GameObject* gameObject = NewReceiver(name);
        Collider* collider = Attach<Collider>(*gameObject);
        Rigidbody* body = nullptr;
        if (withBody)
        {
            // The body sits on an object of its own: that one gets the messages.
            Tovak::GameObject* owner = NewReceiver((std::string(name) + "Body").c_str());
            body = Attach<Rigidbody>(*owner);
        }
        m_World.colliders.push_back(Target{camera, rect, collider, body});
        return gameObject;
    }

    // A receiver with a GUI element on the camera's GUI layer.
    Tovak::GameObject* AddElement(const char* name, const ScreenRect& rect, int camera = 0)
    {
        Tovak::GameObject* cameraObject = m_World.cameras[camera]->GetGameObject();
        if (cameraObject->QueryComponentByClassID(92) == nullptr)
            Attach<GUILayer>(*cameraObject);
        Tovak::GameObject* gameObject = NewReceiver(name);
        m_World.elements.push_back(Target{camera, rect, Attach<GUIElement>(*gameObject)});
        return gameObject;
    }

    // One frame: the mouse at (x, y) with button 0 held or not, then the dispatch; the messages
    // it sent.
    std::string Frame(float x, float y, bool held)
    {
        m_Input->SetMousePosition(Vector2f(x, y));
        m_Input->SetKeyState(InputManager::kMouseButton0, held);
        MonoObject* exception = nullptr;
        mono_runtime_invoke(m_SendEvents, nullptr, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        m_Input->EndFrame();
        return m_Scripts->Trace();
    }

private:
    Tovak::GameObject* NewGameObject(const char* name)
    {
        auto* gameObject = static_cast<Tovak::GameObject*>(
            CreateObjectOfClass(Tovak::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->ResetDefaults();
        gameObject->SetName(name);
        gameObject->SetActiveFlag(true);
        return gameObject;
    }
    Tovak::GameObject* NewReceiver(const char* name)
    {
        Tovak::GameObject* gameObject = NewGameObject(name);
        gameObject->AddComponentInternal(*m_Scripts->NewBehaviour("Receiver"));
        return gameObject;
    }
    template <class T>
    T* Attach(Tovak::GameObject& gameObject)
    {
        auto* component =
            static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject.AddComponentInternal(*component);
        return component;
    }

    std::unique_ptr<Scripts> m_Scripts;
    MouseWorld m_World;
    InputManager* m_Input = nullptr;
    MonoMethod* m_SendEvents = nullptr;
    bool m_Ready = false;
};

constexpr ScreenRect kLeft{0, 0, 50, 100};
constexpr ScreenRect kRight{50, 0, 100, 100};

TEST(MouseEventSender, PressReleaseAndDragSequencesOfThePhysicsSlot)
{
    EXPECT_IN_FRESH_PROCESS({
        Dispatch dispatch;
        ASSERT_TRUE(dispatch.Ready());
        dispatch.AddCollider("Box", kLeft);
        dispatch.AddCollider("Ball", kRight);
        LogCapture log;

        EXPECT_EQ(dispatch.Frame(10, 10, false), "Box.Enter;Box.Over;");
        // Press and release on the same object: down, then click and up.
        EXPECT_EQ(dispatch.Frame(10, 10, true), "Box.Down;Box.Over;");
        EXPECT_EQ(dispatch.Frame(10, 10, false), "Box.Click;Box.Up;Box.Over;");
        // Holding while leaving: the drag stays with the pressed object, which exits once.
        EXPECT_EQ(dispatch.Frame(10, 10, true), "Box.Down;Box.Over;");
        EXPECT_EQ(dispatch.Frame(60, 10, true), "Box.Drag;Box.Exit;Ball.Enter;Ball.Over;");
        EXPECT_EQ(dispatch.Frame(70, 10, true), "Box.Drag;Ball.Over;");
        // Released over another object: no click, and the other gets no up.
        EXPECT_EQ(dispatch.Frame(70, 10, false), "Box.Up;Ball.Over;");
        EXPECT_EQ(dispatch.Frame(70, 10, false), "Ball.Over;");
        // Off every camera: the last object exits; pressing on nothing sends nothing.
        EXPECT_EQ(dispatch.Frame(150, 10, false), "Ball.Exit;");
        EXPECT_EQ(dispatch.Frame(150, 10, true), "");
        EXPECT_EQ(dispatch.Frame(10, 10, false), "Box.Enter;Box.Over;");
        EXPECT_EQ(log.Count(), 0u);
    });
}

TEST(MouseEventSender, LayersBodiesAndTheGUISlot)
{
    EXPECT_IN_FRESH_PROCESS({
        Dispatch dispatch;
        ASSERT_TRUE(dispatch.Ready());
        Camera* camera = dispatch.Scene().cameras[0];

        // Layer 2 is never cast against, whatever the culling mask.
        dispatch.AddCollider("Hidden", kLeft)->SetLayer(2);
        EXPECT_EQ(dispatch.Frame(10, 10, false), "");
        camera->SetCullingMask(0x0f);
        EXPECT_EQ(dispatch.Frame(10, 10, false), "");
        EXPECT_EQ(dispatch.Scene().masks, (std::vector<int>{-5, 0x0b}));

        // A collider with a rigid body: the body's object gets the messages.
        dispatch.AddCollider("Wheel", kRight, 0, true);
        EXPECT_EQ(dispatch.Frame(60, 10, false), "WheelBody.Enter;WheelBody.Over;");

        // A GUI element and a collider under the pointer at once: each in its slot, GUI first.
        dispatch.AddElement("Label", kRight);
        EXPECT_EQ(dispatch.Frame(60, 10, true), "Label.Down;Label.Enter;Label.Over;WheelBody.Down;WheelBody.Over;");

        // The GUI used the mouse: both slots empty, exits go out, and the pending ups still come.
        dispatch.Scene().mouseUsed = true;
        EXPECT_EQ(dispatch.Frame(60, 10, true), "Label.Drag;Label.Exit;WheelBody.Drag;WheelBody.Exit;");
        EXPECT_EQ(dispatch.Frame(60, 10, false), "Label.Up;WheelBody.Up;");
        EXPECT_EQ(dispatch.Frame(60, 10, false), "");
        dispatch.Scene().mouseUsed = false;
        EXPECT_EQ(dispatch.Frame(60, 10, false), "Label.Enter;Label.Over;WheelBody.Enter;WheelBody.Over;");
    });
}

TEST(MouseEventSender, LaterCamerasOverrideAndClearingHidesEarlierHits)
{
    EXPECT_IN_FRESH_PROCESS({
        Dispatch dispatch;
        ASSERT_TRUE(dispatch.Ready());
        dispatch.AddCollider("Near", kLeft, 0);
        Camera* second = dispatch.AddCamera(ScreenRect{0, 0, 100, 50});
        dispatch.AddElement("Label", kLeft, 0);

        // Outside the second camera's rectangle only the first one counts.
        EXPECT_EQ(dispatch.Frame(10, 70, false), "Label.Enter;Label.Over;Near.Enter;Near.Over;");
        // Inside it, a second camera that hits nothing and clears hides the first one's hit, but
        // never a GUI hit; one that clears depth only does not.
        for (uint32_t clear : {1u, 2u})
        {
            second->SetClearFlags(clear);
            EXPECT_EQ(dispatch.Frame(10, 10, false), "Label.Over;Near.Exit;") << clear;
            second->SetClearFlags(3);
            EXPECT_EQ(dispatch.Frame(10, 10, false), "Label.Over;Near.Enter;Near.Over;") << clear;
        }
        // Without a positive far plane it casts no ray, and clearing still hides.
        second->SetFar(0.0f);
        second->SetClearFlags(2);
        EXPECT_EQ(dispatch.Frame(10, 10, false), "Label.Over;Near.Exit;");
        // A later camera's own hit overrides an earlier one's.
        second->SetFar(100.0f);
        Tovak::GameObject* far = dispatch.AddCollider("Far", kLeft, 1);
        EXPECT_EQ(dispatch.Frame(10, 10, false), "Label.Over;Far.Enter;Far.Over;");

        // A destroyed target gets no exit.
        dispatch.Scene().colliders.pop_back();
        DestroyObjectImmediate(far);
        EXPECT_EQ(dispatch.Frame(10, 70, false), "Label.Over;Near.Enter;Near.Over;");
    });
}
} // namespace
