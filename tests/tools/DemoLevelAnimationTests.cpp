/*
 * Builds the demo level in memory and checks its one looping spin clip, first as data and then by
 * its effect on a transform. The clip is found through the scene's Animation component, its state
 * is enabled at full weight, and chosen times are sampled by hand. The rotation read back is
 * compared with a turn of 90 degrees each half second.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Graphics/Transform.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(DemoLevelAnimation, TheSpinnerTurnsAQuarterEveryHalfSecondAndCallsItsScriptHalfway)
{
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        BuilderObjectStore store;
        DemoLevel level;
        std::string error;
        ASSERT_TRUE(level.Create(store, error)) << error;
        Animation* animation = nullptr;
        for (const auto& [id, object] : level.GetSceneObjects())
            if (object->GetClassID() == Animation::GetClassIDStatic())
                animation = static_cast<Animation*>(object);
        ASSERT_NE(animation, nullptr);
        EXPECT_TRUE(animation->GetPlayAutomatically());
        AnimationClip* clip = animation->GetClip().Resolve();
        ASSERT_NE(clip, nullptr);
        EXPECT_STREQ(clip->GetName(), DemoLevel::kSpinClipName);
        EXPECT_EQ(clip->GetWrapMode(), kWrapModeLoop);
        EXPECT_FLOAT_EQ(clip->GetRange().second, DemoLevel::kSpinClipLength);
        ASSERT_EQ(clip->GetEvents().size(), 1u);
        EXPECT_FLOAT_EQ(clip->GetEvents()[0].time, 1.0f);
        EXPECT_EQ(clip->GetEvents()[0].functionName, DemoLevel::kSpinEventFunction);

        // The builder does not play; here the state is set at each quarter and a quarter and a half.
        AnimationState* spin = animation->GetState(DemoLevel::kSpinClipName);
        ASSERT_NE(spin, nullptr);
        spin->SetEnabled(true);
        spin->SetWeight(1.0f);
        Transform* transform = animation->GetGameObject()->QueryComponent<Transform>();
        for (const float time : {0.25f, 0.5f, 1.0f, 1.5f, 1.75f})
        {
            // Setting the time only moves the state; Sample is what writes the pose to the
            // transform, so it must come before the rotation is read.
            spin->SetTime(time);
            animation->Sample();
            // A quaternion holds half the turned angle. The spin is pi radians a second, so at 0.5
            // s the turn is 90 degrees, half is 0.785, and both y and w are 0.707; at 1.0 s y is 1
            // and w is 0.
            const float half = 0.5f * 3.14159265f * time;
            const Quaternionf rotation = transform->GetLocalRotation();
            // A quaternion and its negative are the same rotation, so only magnitudes are
            // compared. This leaves the direction of the spin unchecked.
            EXPECT_NEAR(std::fabs(rotation.y), std::fabs(std::sin(half)), 1e-3f) << time;
            EXPECT_NEAR(std::fabs(rotation.w), std::fabs(std::cos(half)), 1e-3f) << time;
        }
    });
}
