// Mouse-event dispatch over the engine's own cameras, physics query and collider bindings.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/Runtime/Mono/MouseReceiverSource.h"
#include "tests/Runtime/Mono/PhysicsScriptingSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

using MonoBehaviourTesting::Scripts;

namespace
{
MonoBoolean NoPhysicsMouseUse()
{
    return 0;
}

MonoObject* NoGUIElement(MonoObject*, const Vector3f*)
{
    return nullptr;
}
} // namespace

// The dispatch over the engine's own cameras, physics query and collider bindings: a press over
// a box collider in front of the camera reaches the box's OnMouseDown.
TEST(MouseEventSender, APressOverAColliderReachesItsScriptThroughTheRealBindings)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        // The GUI side is not engine code yet; its calls are stood in for before the load.
        AddScriptingInternalCall("TovakEngine.GUIUtility::GetMouseUsed", reinterpret_cast<const void*>(&NoPhysicsMouseUse));
        AddScriptingInternalCall("TovakEngine.GUILayer::INTERNAL_CALL_HitTest", reinterpret_cast<const void*>(&NoGUIElement));
        ASSERT_TRUE(scripts.Load(MouseReceiverSource()));
        StartPhysicsForScripts();
        auto* input = static_cast<InputManager*>(
            CreateObjectOfClass(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kInputManager, input);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f));

        Tovak::GameObject* cameraObject = NewGameObjectAt("Camera", Vector3f(0, 0, -10));
        auto* camera = static_cast<Camera*>(
            CreateObjectOfClass(Camera::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        cameraObject->AddComponentInternal(*camera);
        camera->Reset();
        cameraObject->Activate();

        Tovak::GameObject* box = NewGameObjectAt("Box", Vector3f(0, 0, 0));
        box->AddComponentInternal(*scripts.NewBehaviour("Receiver"));
        auto* collider = static_cast<Collider*>(
            CreateObjectOfClass(BoxCollider::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        box->AddComponentInternal(*collider);
        collider->ResetDefaults();
        box->Activate();
        ASSERT_NE(collider->GetShape(), nullptr);

        MouseFrames frame(scripts, *input);
        ASSERT_TRUE(frame.Ready());
        EXPECT_EQ(frame(50, 50, false), "Box.Enter;Box.Over;");
        EXPECT_EQ(frame(50, 50, true), "Box.Down;Box.Over;");
        EXPECT_EQ(frame(50, 50, false), "Box.Click;Box.Up;Box.Over;");
        // Off the box: it exits.
        EXPECT_EQ(frame(5, 5, false), "Box.Exit;");
    });
}
