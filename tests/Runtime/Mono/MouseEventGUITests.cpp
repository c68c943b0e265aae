// Mouse-event dispatch over the engine's own GUI layer: the camera's layer hit-tests its
// elements, and the element under the pointer gets the messages.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/Runtime/Mono/MouseReceiverSource.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

using MonoBehaviourTesting::Scripts;

namespace
{
MonoBoolean NoMouseUse()
{
    return 0;
}
} // namespace

// A press over a GUI texture on the camera's GUI layer reaches the element's script; the layer
// knows the element from its first render on.
TEST(MouseEventSender, APressOverAGUITextureReachesItsScriptThroughTheRealGUILayer)
{
    EXPECT_IN_FRESH_PROCESS({
        Scripts scripts;
        // The immediate-mode GUI is not engine code yet: it never uses the mouse here.
        AddScriptingInternalCall("TovakEngine.GUIUtility::GetMouseUsed", reinterpret_cast<const void*>(&NoMouseUse));
        ASSERT_TRUE(scripts.Load(MouseReceiverSource()));
        // The player runs the class initialisations at start-up; the layer's makes the registry.
        InitializeGUILayerClass();
        auto* input = static_cast<InputManager*>(
            CreateObjectOfClass(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kInputManager, input);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 100.0f));

        Tovak::GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
        Camera* camera = cameraObject->QueryComponent<Camera>();
        ASSERT_NE(camera, nullptr);
        camera->SetFar(0.0f); // no ray: only the GUI slot can hit
        GUILayer* layer = cameraObject->QueryComponent<GUILayer>();
        ASSERT_NE(layer, nullptr);

        // A button over pixels 20..39 x 60..79 of the 100 x 100 window.
        Tovak::GameObject* button = CreateGameObject("Button", "Transform", "GUITexture", nullptr);
        button->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0));
        button->QueryComponent<Transform>()->SetLocalScale(Vector3f(0, 0, 1));
        button->QueryComponent<GUITexture>()->SetPixelInset(Rectf(20, 60, 20, 20));
        button->AddComponentInternal(*scripts.NewBehaviour("Receiver"));

        MouseFrames frame(scripts, *input);
        ASSERT_TRUE(frame.Ready());
        LogCapture log;
        // Not rendered yet: the layer's set is still empty.
        EXPECT_EQ(frame(25, 65, true), "");
        EXPECT_EQ(frame(25, 65, false), "");
        layer->RenderGUILayer();
        EXPECT_EQ(frame(25, 65, true), "Button.Down;Button.Enter;Button.Over;");
        EXPECT_EQ(frame(25, 65, false), "Button.Click;Button.Up;Button.Over;");
        // The right edge is outside the element.
        EXPECT_EQ(frame(40, 65, false), "Button.Exit;");
        EXPECT_EQ(frame(39, 79, true), "Button.Down;Button.Enter;Button.Over;");
        EXPECT_EQ(log.Count(), 0u);
    });
}
