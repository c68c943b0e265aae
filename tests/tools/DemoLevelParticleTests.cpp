/*
 * Builds the demo level in memory and checks its two particle effects, a particle system with a
 * sub-emitter and a legacy emitter set. Both tests search the scene objects by class, then reach
 * the neighbouring components through the game object they found. The settings are compared with
 * the expected values, and the first effect is also stepped through time to show that parent and
 * sub-emitter work together.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/DemoLevel.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The child system is tied to its parent twice: by transform, and as the death sub-emitter of the
// sparks. It does not play on awake, so its particles come from dying sparks, with one burst of
// three. The simulation is 60 frames of 1/30 s, or 2 s, at 30 sparks a second: about 60 are
// emitted, and the 25 to 35 still alive show that a spark lives for about one second. A live pop
// particle then shows that deaths reach the sub-emitter.
TEST(DemoLevelParticles, SparksPopIntoTheirDeathSubEmitter)
{
    // The engine set-up is state of the whole process, so it runs in a child and leaves the other
    // tests alone. The inner braces matter: the level and the store are destroyed at their end,
    // before CleanupDataBuilderEngine takes down the engine they were built on.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        {
            BuilderObjectStore store;
            DemoLevel level;
            std::string error;
            ASSERT_TRUE(level.Create(store, error)) << error;
            ParticleSystem* sparks = nullptr;
            ParticleSystem* pop = nullptr;
            for (const auto& [id, object] : level.GetSceneObjects())
            {
                // The class ID is compared before the cast, because static_cast does no check of
                // its own and the scene mixes many classes.
                if (object->GetClassID() != ParticleSystem::GetClassIDStatic())
                    continue;
                auto* system = static_cast<ParticleSystem*>(object);
                // Any system not named "Sparks" lands in pop, and a later one would replace an
                // earlier one. The name check on pop further down is what shows that the right
                // object was picked.
                const std::string name = system->GetGameObject()->GetName();
                (name == "Sparks" ? sparks : pop) = system;
            }
            ASSERT_NE(sparks, nullptr);
            ASSERT_NE(pop, nullptr);
            EXPECT_STREQ(pop->GetGameObject()->GetName(), "Sparks Pop");
            EXPECT_EQ(pop->GetGameObject()->QueryComponent<Transform>()->GetParent(),
                      sparks->GetGameObject()->QueryComponent<Transform>());

            Transform& place = *sparks->GetGameObject()->QueryComponent<Transform>();
            EXPECT_LT(Magnitude(place.GetPosition() - Vector3f(4.25f, -1.0f, -1.0f)), 1e-5f);
            const Vector3f forward = RotateVectorByQuaternion(place.GetRotation(), Vector3f(0, 0, 1));
            EXPECT_LT(Magnitude(forward - Vector3f(0, 1, 0)), 1e-5f) << "the cone points up";
            const ParticleSystemSettings& settings = sparks->GetSettings();
            EXPECT_EQ(settings.lengthInSec, 5.0f);
            EXPECT_TRUE(settings.looping && settings.playOnAwake && settings.moveWithTransform);
            EXPECT_EQ(settings.randomSeed, 7u);
            EXPECT_EQ(sparks->GetInitialModule().GetMaxNumParticles(), 100);
            EXPECT_EQ(sparks->GetStartColor(), ColorRGBAf(ColorRGBA32(255, 170, 50, 255)));
            EXPECT_EQ(sparks->GetShapeModule().GetType(), ShapeType::Cone);
            EXPECT_EQ(sparks->GetShapeModule().GetAngle(), 10.0f);
            EXPECT_EQ(sparks->GetEmissionModule().GetEmissionData().rate.GetScalar(), 30.0f);
            EXPECT_TRUE(sparks->GetColorModule().GetEnabled());
            EXPECT_EQ(sparks->GetSubModule().GetSubEmitter(SubEmitterKind::Death), pop);
            EXPECT_FALSE(pop->GetSettings().playOnAwake);
            EXPECT_EQ(pop->GetEmissionModule().GetEmissionData().burstCount, 1);
            EXPECT_EQ(pop->GetEmissionModule().GetEmissionData().burstParticleCount[0], 3);
            EXPECT_EQ(pop->GetShapeModule().GetType(), ShapeType::Sphere);
            // The sparks' renderer draws the pops too: billboards, sort mode 0, one material slot.
            auto* renderer = sparks->GetGameObject()->QueryComponent<ParticleSystemRenderer>();
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(renderer->GetRenderMode(), ParticleSystemRenderMode::Billboard);
            EXPECT_EQ(renderer->GetMaxParticleSize(), 0.5f);
            EXPECT_EQ(renderer->GetSortMode(), 0);
            EXPECT_EQ(renderer->GetMaterialCount(), 1);
            EXPECT_EQ(pop->GetGameObject()->QueryComponent<ParticleSystemRenderer>(), nullptr);

            // Two seconds of frames: a second's worth of sparks alive, pops from the first deaths.
            sparks->Play();
            for (int frame = 0; frame < 60; ++frame)
                ParticleSystem::UpdateSystems(ParticleSystem::GetActiveList(), 1.0f / 30.0f, false, nullptr);
            EXPECT_GE(sparks->GetParticleCount(), 25);
            EXPECT_LE(sparks->GetParticleCount(), 35);
            EXPECT_GT(pop->GetParticleCount(), 0);
            EXPECT_TRUE(pop->GetState().isSubEmitter);
        }
        CleanupDataBuilderEngine();
    });
}

// The legacy effect is three components on one game object: emitter, animator and renderer. The
// emitter is the one searched for, and the other two are queried from its object, so a component
// moved to another object fails the null checks. The object sits at y -2.1, which is 1.1 below the
// sparks at -1.0.
TEST(DemoLevelParticles, EmbersAreALegacySetBelowTheSparks)
{
    // Plain fields are compared exactly, since they should hold the very literals the level
    // assigned, while the world position is computed by the transform and gets a tolerance of
    // 1e-5. Of the colour keys only the first and the last are checked: yellow at alpha 40 going
    // to dark red at alpha 20. Nothing is simulated here.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        {
            BuilderObjectStore store;
            DemoLevel level;
            std::string error;
            ASSERT_TRUE(level.Create(store, error)) << error;
            EllipsoidParticleEmitter* emitter = nullptr;
            for (const auto& [id, object] : level.GetSceneObjects())
                if (object->GetClassID() == EllipsoidParticleEmitter::GetClassIDStatic())
                    emitter = static_cast<EllipsoidParticleEmitter*>(object);
            ASSERT_NE(emitter, nullptr);
            Tovak::GameObject& embers = *emitter->GetGameObject();
            EXPECT_STREQ(embers.GetName(), "Embers");
            EXPECT_LT(Magnitude(embers.QueryComponent<Transform>()->GetPosition() - Vector3f(4.5f, -2.1f, -1.0f)), 1e-5f);
            EXPECT_EQ(emitter->m_Ellipsoid, Vector3f(0.2f, 0.02f, 0.2f));
            EXPECT_EQ(emitter->m_MinSize, 0.12f);
            EXPECT_EQ(emitter->m_MaxSize, 0.18f);
            EXPECT_EQ(emitter->m_MinEnergy, 1.0f);
            EXPECT_EQ(emitter->m_MaxEnergy, 1.5f);
            EXPECT_EQ(emitter->m_MinEmission, 12.0f);
            EXPECT_EQ(emitter->m_MaxEmission, 16.0f);
            EXPECT_EQ(emitter->m_LocalVelocity, Vector3f(0, 0.5f, 0));
            EXPECT_EQ(emitter->m_RndVelocity, Vector3f(0.1f, 0.05f, 0.1f));
            auto* animator = embers.QueryComponent<ParticleAnimator>();
            ASSERT_NE(animator, nullptr);
            EXPECT_TRUE(animator->m_DoesAnimateColor);
            EXPECT_EQ(animator->m_ColorAnimation[0], ColorRGBA32(255, 240, 120, 40));
            EXPECT_EQ(animator->m_ColorAnimation[4], ColorRGBA32(160, 40, 10, 20));
            EXPECT_EQ(animator->m_Damping, 1.0f);
            EXPECT_FALSE(animator->GetAutodestruct());
            auto* renderer = embers.QueryComponent<ParticleRenderer>();
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(renderer->m_StretchParticles, ParticleRenderMode::Billboard);
            EXPECT_EQ(renderer->m_MaxParticleSize, 0.25f);
            EXPECT_EQ(renderer->GetMaterialCount(), 1); // the built-in material, when the builder has it
        }
        CleanupDataBuilderEngine();
    });
}
