// The legacy animator's step against a reference: the step as it was written before it was made
// fast (every term applied to every particle), kept here unchanged. Both run the same particles
// for 200 steps with each animator option and must agree on every particle.
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Particles/LegacyParticle.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Graphics/ParticleSystem/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace
{
// ParticleAnimator::UpdateAnimator and AnimateParticles as they stood, with the generator passed
// in (the animator's own is shared by the process).
void ReferenceAnimate(ParticleAnimator& animator, LegacyParticleArray& particles, ParticleEmitterInfo& info,
                      float deltaTime, RandomGenerator& random)
{
    // Returning here leaves the info as it was, with neither the bounds nor the largest size
    // touched.
    if (particles.empty() || animator.m_StopSimulation)
        return;
    // Starts from an empty box that grows by each survivor's position. If every particle dies it
    // stays empty, which is why the test compares bounds only while particles remain.
    info.bounds = MinMaxAABB();
    Transform& transform = *animator.GetGameObject()->QueryComponent<Transform>();
    const Vector3f force = animator.m_Force * deltaTime;
    Vector3f axis;
    if (info.useWorldSpace)
        axis = (animator.m_WorldRotationAxis + transform.TransformDirection(animator.m_LocalRotationAxis)) * deltaTime;
    else
        axis = (animator.m_LocalRotationAxis + transform.InverseTransformDirection(animator.m_WorldRotationAxis)) *
               deltaTime;
    // Damping is the share of velocity kept per second, so the power makes it independent of the
    // step: 0.8 at a step of 0.025 gives about 0.9944, and forty such steps give 0.8 again. The
    // clamp keeps a negative base out of pow, which would return NaN.
    const float damping = std::pow(std::max(animator.m_Damping, 0.0f), deltaTime);
    const float grow = std::pow(std::max(animator.m_SizeGrow + 1.0f, 0.0f), deltaTime);
    const Vector3f randomForce = animator.m_RndForce * deltaTime;
    const ColorRGBA32* c = animator.m_ColorAnimation;
    // Reversed because energy runs down: a new particle has the highest position and must show
    // c[0], a dying one nears zero and must show c[4].
    const ColorRGBA32 keys[5] = {c[4], c[3], c[2], c[1], c[0]};
    // Just below 4, so the whole part is at most 3 and keys[k + 1] stays inside the five entries.
    constexpr float kMaxKey = 4.0f - 0.00001f;
    int count = particles.size();
    for (int i = 0; i < count;)
    {
        Particle& p = particles[i];
        p.energy -= deltaTime;
        if (p.energy <= 0.0f)
        {
            // KillParticle takes the count by reference and the index is not advanced, so whatever
            // stands in this slot next is stepped too.
            particles.KillParticle(i, count);
            continue;
        }
        if (animator.m_DoesAnimateColor)
        {
            // Maps the remaining life to 0..4 along the keys. With energy 2 of 5, u is 1.6, so k
            // is 1 and the weight is 153 of 255 between keys[1] and keys[2].
            float u = p.energy * 4.0f / p.startEnergy;
            u = u < kMaxKey ? u : kMaxKey;
            // Catches a negative u, which a negative start energy produces and which must not
            // reach the cast to unsigned. NaN has already become kMaxKey above, because its
            // comparison fails.
            if (!(u >= 0.0f))
                u = kMaxKey;
            const auto k = static_cast<unsigned>(u);
            const auto weight = static_cast<unsigned>((u - static_cast<float>(k)) * 255.0f + 0.5f);
            p.color = LerpColorRGBA32(keys[k], keys[k + 1], static_cast<int>(weight));
        }
        // The order matters: damping acts on the old velocity only, the rotation term sees the
        // forces just added, and the position moves with the finished velocity.
        p.velocity = p.velocity * damping + force;
        // Draws for every living particle even when the force is zero, so the generator advances
        // the same way whatever the options.
        p.velocity += RandomVectorInBox(random, randomForce);
        p.velocity += Cross(axis, p.velocity);
        p.position += p.velocity * deltaTime;
        p.size *= grow;
        info.bounds.Encapsulate(p.position);
        p.rotation += p.angularVelocity * deltaTime;
        ++i;
    }
    // A growing particle is largest at the end of its life: 0.75 with a growth of 0.5 over 5
    // seconds gives 0.75 x 1.5^5, about 5.7. A shrinking one is largest when emitted.
    if (animator.m_SizeGrow >= 0.0f)
        info.maxParticleSize = info.maxEmitterParticleSize * std::pow(animator.m_SizeGrow + 1.0f, info.maxEnergy);
    else
        info.maxParticleSize = info.maxEmitterParticleSize;
}

// The result depends only on the seed and count, so two calls with the same arguments give both
// sides identical particles.
void Fill(LegacyParticleArray& particles, unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // The test runs 210 steps of 0.025, or 5.25 seconds, so lifetimes from 0.2 to 9 make some
    // particles die on the way and let others last to the end.
    std::uniform_real_distribution<float> life(0.2f, 9.0f);
    particles.resize(count);
    for (int i = 0; i < particles.size(); ++i)
    {
        Particle& p = particles[i];
        p.position = Vector3f(unit(random), unit(random), unit(random));
        p.velocity = Vector3f(unit(random), unit(random), unit(random));
        p.size = 0.5f + 0.25f * unit(random);
        p.rotation = unit(random);
        p.angularVelocity = unit(random);
        p.energy = p.startEnergy = life(random);
        p.color = ColorRGBA32(255, 255, 255, 255);
    }
}

bool Near(float a, float b)
{
    if (a == b || (std::isnan(a) && std::isnan(b)))
        return true;
    const float scale = std::max({1.0f, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1e-5f * scale;
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

class LegacyAnimatorReferenceTest : public ParticleObjectsTest
{
};
} // namespace

// Each case gets a fresh animator and two equal sets of particles, one stepped by UpdateAnimator
// and one by ReferenceAnimate. They are compared after every step, so a failure names the first
// step and particle that differ.
TEST_F(LegacyAnimatorReferenceTest, TheAnimatorStepMatchesTheReferenceStep)
{
    struct Case
    {
        const char* label;
        std::function<void(ParticleAnimator&)> set;
        bool worldSpace;
        int count = 400;
    };
    const Case cases[] = {
        {"defaults", [](ParticleAnimator&) {}, true},
        {"defaults in local space", [](ParticleAnimator&) {}, false},
        {"force", [](ParticleAnimator& a) { a.m_Force = Vector3f(0.5f, -1.0f, 0.25f); }, true},
        {"damping", [](ParticleAnimator& a) { a.m_Damping = 0.8f; }, true},
        {"random force", [](ParticleAnimator& a) { a.m_RndForce = Vector3f(1.0f, 2.0f, 0.5f); }, true},
        {"world rotation axis", [](ParticleAnimator& a) { a.m_WorldRotationAxis = Vector3f(0.0f, 2.0f, 0.0f); }, true},
        {"local rotation axis, local space",
         [](ParticleAnimator& a) { a.m_LocalRotationAxis = Vector3f(1.0f, 0.0f, 0.5f); }, false},
        {"size growing", [](ParticleAnimator& a) { a.m_SizeGrow = 0.5f; }, true},
        {"size shrinking", [](ParticleAnimator& a) { a.m_SizeGrow = -0.3f; }, true},
        {"no colour animation", [](ParticleAnimator& a) { a.m_DoesAnimateColor = false; }, true},
        {"stopped", [](ParticleAnimator& a) { a.m_StopSimulation = true; }, true},
        {"everything",
         [](ParticleAnimator& a) {
             a.m_Force = Vector3f(0.0f, -2.0f, 0.0f);
             a.m_Damping = 0.95f;
             a.m_RndForce = Vector3f(0.5f, 0.5f, 0.5f);
             a.m_WorldRotationAxis = Vector3f(0.0f, 1.0f, 0.0f);
             a.m_LocalRotationAxis = Vector3f(0.5f, 0.0f, 0.0f);
             a.m_SizeGrow = 0.2f;
         },
         true},
        // Enough particles for the colour blends to come from a table.
        {"many particles", [](ParticleAnimator& a) { a.m_Damping = 0.9f; }, true, 6000},
    };
    for (const Case& c : cases)
    {
        Tovak::GameObject* gameObject = CreateGameObject("animator", "Transform", "ParticleAnimator", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        // A tilted transform makes the local and world axes differ; without it a missing or
        // swapped axis conversion would go unnoticed.
        gameObject->QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0.4f, -0.3f, 0.9f)));
        auto* animator = gameObject->QueryComponent<ParticleAnimator>();
        c.set(*animator);
        LegacyParticleArray fast, reference;
        Fill(fast, 9, c.count);
        Fill(reference, 9, c.count);
        ParticleEmitterInfo fastInfo, referenceInfo;
        for (ParticleEmitterInfo* info : {&fastInfo, &referenceInfo})
        {
            info->useWorldSpace = c.worldSpace ? 1 : 0;
            // Matches the largest size Fill can produce, 0.5 + 0.25.
            info->maxEmitterParticleSize = 0.75f;
            info->maxEnergy = 5.0f;
        }
        constexpr std::uint32_t kSeed = 77;
        // The animator's generator is shared by the process, so it is reseeded for each case to
        // start level with the local one passed to the reference.
        ParticleAnimator::ReseedRandomGenerator(kSeed);
        RandomGenerator random(kSeed);
        constexpr float kStep = 0.025f;
        int lowest = fast.size();
        // 200 steps with the case's options, then 10 with a random force: the generator must
        // have gone the same way on both sides whatever the options.
        for (int step = 0; step < 210; ++step)
        {
            // With a zero random force the drawn vectors have no effect, so a generator that had
            // drifted would not show. Both sides read this field from the same animator, so the
            // change reaches them together.
            if (step == 200)
                animator->m_RndForce = Vector3f(1.0f, 0.5f, 2.0f);
            animator->UpdateAnimator(fast, fastInfo, kStep);
            ReferenceAnimate(*animator, reference, referenceInfo, kStep, random);
            // Must hold before the loop below, which indexes both arrays by the size of one.
            ASSERT_EQ(fast.size(), reference.size()) << c.label << " step " << step;
            lowest = std::min(lowest, fast.size());
            for (int i = 0; i < fast.size(); ++i)
            {
                const Particle& a = fast[i];
                const Particle& b = reference[i];
                // Comparing slot by slot also requires both sides to keep survivors in the same
                // order. Colours are whole bytes and must match exactly; the floats may differ by
                // rounding.
                const bool same = Near(a.position, b.position) && Near(a.velocity, b.velocity) && Near(a.size, b.size) &&
                                  Near(a.rotation, b.rotation) && a.color == b.color && Near(a.energy, b.energy);
                ASSERT_TRUE(same) << c.label << " step " << step << " particle " << i;
            }
            if (fast.size() > 0)
            {
                ASSERT_TRUE(Near(fastInfo.bounds.GetMin(), referenceInfo.bounds.GetMin()) &&
                            Near(fastInfo.bounds.GetMax(), referenceInfo.bounds.GetMax()))
                    << c.label << " bounds, step " << step;
            }
            ASSERT_TRUE(Near(fastInfo.maxParticleSize, referenceInfo.maxParticleSize)) << c.label;
        }
        // A stopped animator uses up no energy, so none of its particles die. In the other cases a
        // death is required, or the removal path would go untested.
        if (!animator->m_StopSimulation)
        {
            EXPECT_LT(lowest, c.count) << c.label << ": some particles died on the way";
        }
    }
}
