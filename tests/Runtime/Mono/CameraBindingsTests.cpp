#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::ObjectsOf;
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

TEST(CameraBindings, AllCamerasRaysAndCopies)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        auto camera = [&](const char* name, float depth) {
            Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "Camera", nullptr);
            Camera* component = gameObject->QueryComponent<Camera>();
            component->SetDepth(depth);
            return component;
        };
        Camera* front = camera("Front", 1.0f);
        Camera* back = camera("Back", -1.0f);
        back->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));

        const Outcome all = world.Call("TovakEngine.Camera:get_allCameras()", nullptr);
        ASSERT_FALSE(all.Raised()) << all.message;
        EXPECT_EQ(ObjectsOf(all.Array()), (std::vector<Object*>{back, front}));

        Vector3f centre(240.0f, 160.0f, 0.0f);
        const Outcome ray = world.Call("TovakEngine.Camera:ScreenPointToRay(TovakEngine.Vector3)", world.Wrap(back),
                                       {&centre});
        ASSERT_FALSE(ray.Raised()) << ray.message;
        const float* values = static_cast<const float*>(mono_object_unbox(ray.result));
        EXPECT_NEAR(values[2], -10.0f + back->GetNear(), 1e-4f);
        EXPECT_NEAR(values[5], 1.0f, 1e-5f);

        const Outcome refused =
            world.Call("TovakEngine.Camera:CopyFrom(TovakEngine.Camera)", world.Wrap(front), {nullptr});
        EXPECT_EQ(refused.raised, "System.NullReferenceException");
        EXPECT_EQ(refused.message, "Camera to copy from must not be null");
        const Outcome copied =
            world.Call("TovakEngine.Camera:CopyFrom(TovakEngine.Camera)", world.Wrap(front), {world.Wrap(back)});
        ASSERT_FALSE(copied.Raised()) << copied.message;
        EXPECT_EQ(front->GetDepth(), -1.0f);
        EXPECT_EQ(front->GetPosition(), Vector3f(0.0f, 0.0f, -10.0f));
    });
}
} // namespace
