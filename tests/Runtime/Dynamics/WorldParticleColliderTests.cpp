// The world particle collider over the recording kit: bounces off a static box floor, energy
// loss and kill speed, the layer mask, the two messages, and receivers that change the scene;
// the bounce and the mask once more over Bullet.
#include "Runtime/Dynamics/PhysicsTestSupport.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

namespace
{
class WorldParticleColliderTest : public PhysicsComponentTest
{
protected:
    explicit WorldParticleColliderTest(bool overBullet = false) : PhysicsComponentTest(overBullet) {}
    void SetUp() override
    {
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            EnsurePhysicsMessagesRegistered();
            RegisterMessageCallback(217, kOnParticleCollision, &RecordingComponent::RecordMessage, 0);
            InitializeMessageHandlers();
        }
        PhysicsComponentTest::SetUp();
        m_Time = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
        // A 10 × 1 × 10 floor whose top lies at y = 0.5.
        m_Floor = MakeParty("floor", false, 0, nullptr, Vector3f(0, 0, 0), Vector3f(10, 1, 10), false);
    }
    void TearDown() override
    {
        for (int id : m_Emitters)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediate(object);
        PhysicsComponentTest::TearDown();
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }

    // An emitter with a collider and a message recorder, emitting nothing by itself.
    EllipsoidParticleEmitter* NewEmitter()
    {
        Tovak::GameObject* gameObject =
            CreateGameObject("sparks", "Transform", "EllipsoidParticleEmitter", "WorldParticleCollider", nullptr);
        m_Emitters.push_back(gameObject->GetInstanceID());
        // Goes with its game object, not with the fixture's own list.
        Forget(Attach<TestComponent>(*gameObject));
        auto* emitter = gameObject->QueryComponent<EllipsoidParticleEmitter>();
        emitter->SetEmit(false);
        return emitter;
    }
    static WorldParticleCollider& ColliderOf(ParticleEmitter& emitter)
    {
        return *emitter.GetGameObject()->QueryComponent<WorldParticleCollider>();
    }
    // A particle of size 0.2 that has just moved 0.6 down to y = 0.3, through the floor's top.
    static void AddFalling(ParticleEmitter& emitter, float energy = 5.0f)
    {
        emitter.EmitParticle(Vector3f(0, 0.3f, 0), Vector3f(0, -6, 0), 0.2f, energy, ColorRGBA32(), 0.0f, 0.0f);
    }
    static void Collide(ParticleEmitter& emitter)
    {
        ColliderOf(emitter).UpdateParticleCollisions(emitter.GetParticles(), emitter.GetInfo(), 0.1f);
    }

    TimeManager* m_Time = nullptr;
    Party m_Floor{};
    std::vector<int> m_Emitters;
};

class WorldParticleColliderOnBulletTest : public WorldParticleColliderTest
{
protected:
    WorldParticleColliderOnBulletTest() : WorldParticleColliderTest(true) {}
};
} // namespace

TEST_F(WorldParticleColliderTest, BouncesLosesEnergyAndPassesMaskedLayers)
{
    struct Case
    {
        const char* label;
        float energyLoss;
        float minKillVelocity;
        std::uint32_t mask;
        int survivors;
    };
    const Case cases[] = {{"bounce", 0.0f, 0.0f, 0xFFFFFFFFu, 1},
                          {"energy loss past the energy", 6.0f, 0.0f, 0xFFFFFFFFu, 0},
                          {"slower than the kill speed", 0.0f, 4.0f, 0xFFFFFFFFu, 0},
                          {"floor's layer masked out", 0.0f, 0.0f, ~1u, 1}};
    for (const Case& c : cases)
    {
        EllipsoidParticleEmitter* emitter = NewEmitter();
        WorldParticleCollider& collider = ColliderOf(*emitter);
        collider.m_CollisionEnergyLoss = c.energyLoss;
        collider.m_MinKillVelocity = c.minKillVelocity;
        collider.m_CollidesWith = c.mask;
        AddFalling(*emitter);
        Collide(*emitter);
        ASSERT_EQ(emitter->GetParticleCount(), c.survivors) << c.label;
        if (c.survivors == 0)
            continue;
        const Particle& p = emitter->GetParticles()[0];
        if (c.mask == 0xFFFFFFFFu)
        {
            // Half the speed, mirrored, 0.51 × size above the contact.
            EXPECT_NEAR(p.velocity.y, 3.0f, 1e-4f) << c.label;
            EXPECT_NEAR(p.position.y, 0.5f + 0.2f * 0.51f, 1e-4f) << c.label;
        }
        else
        {
            EXPECT_EQ(p.velocity.y, -6.0f) << c.label;
            EXPECT_EQ(p.position.y, 0.3f) << c.label;
        }
    }

    // A particle at rest is never tested.
    EllipsoidParticleEmitter* resting = NewEmitter();
    resting->EmitParticle(Vector3f(0, 0.3f, 0), Vector3f(0, 0, 0), 0.2f, 5.0f, ColorRGBA32(), 0.0f, 0.0f);
    Collide(*resting);
    EXPECT_EQ(resting->GetParticles()[0].position.y, 0.3f);
}

TEST_F(WorldParticleColliderTest, BothSidesHearOfTheCollisionAndReceiversMayChangeTheScene)
{
    EllipsoidParticleEmitter* emitter = NewEmitter();
    ColliderOf(*emitter).m_SendCollisionMessage = true;
    auto* own = emitter->GetGameObject()->QueryComponent<TestComponent>();
    AddFalling(*emitter);
    // Only the collision's messages: building the parties told the recorders of their components.
    for (RecordingComponent* recorder :
         {static_cast<RecordingComponent*>(own), static_cast<RecordingComponent*>(m_Floor.recorder)})
    {
        recorder->received.clear();
        recorder->receivedData.clear();
    }
    Collide(*emitter);
    ASSERT_EQ(own->receivedData.size(), 1u);
    EXPECT_EQ(own->receivedData[0].GetObject(), m_Floor.transform->GetGameObject());
    ASSERT_EQ(m_Floor.recorder->receivedData.size(), 1u);
    EXPECT_EQ(m_Floor.recorder->receivedData[0].GetObject(), emitter->GetGameObject());

    // A receiver that replaces the particles: the pass ends with the array as the receiver left it.
    own->onMessage = [emitter](RecordingComponent&, int) { emitter->ClearParticles(); };
    AddFalling(*emitter);
    AddFalling(*emitter);
    Collide(*emitter);
    EXPECT_EQ(emitter->GetParticleCount(), 0);

    // A receiver that destroys another emitter during the frame's walk ends the frame cleanly.
    EllipsoidParticleEmitter* next = NewEmitter();
    next->EmitParticle(Vector3f(5, 5, 5), Vector3f(0, 0, 0), 0.2f, 5.0f, ColorRGBA32(), 0.0f, 0.0f);
    // Held by instance ID: later messages must not read the destroyed object.
    const int nextID = next->GetGameObject()->GetInstanceID();
    own->onMessage = [nextID](RecordingComponent&, int) {
        if (Object* nextObject = FindObjectByInstanceId(nextID))
            DestroyObjectImmediate(nextObject);
    };
    AddFalling(*emitter);
    m_Time->SetCaptureFramerate(10);
    m_Time->Update();
    ParticleEmitter::UpdateAllParticleSystems();
    EXPECT_EQ(emitter->GetParticleCount(), 1);
    ParticleEmitter::UpdateAllParticleSystems();
}

// The same rays against a floor the kit has just been given: a bounce at once, and the masked
// layer passing.
TEST_F(WorldParticleColliderOnBulletTest, BouncesOffAFreshFloorAndPassesMaskedLayers)
{
    for (const std::uint32_t mask : {0xFFFFFFFFu, ~1u})
    {
        EllipsoidParticleEmitter* emitter = NewEmitter();
        ColliderOf(*emitter).m_CollidesWith = mask;
        AddFalling(*emitter);
        Collide(*emitter);
        ASSERT_EQ(emitter->GetParticleCount(), 1);
        const Particle& p = emitter->GetParticles()[0];
        if (mask == 0xFFFFFFFFu)
        {
            EXPECT_NEAR(p.velocity.y, 3.0f, 1e-4f);
            EXPECT_NEAR(p.position.y, 0.5f + 0.2f * 0.51f, 1e-3f);
        }
        else
        {
            EXPECT_EQ(p.velocity.y, -6.0f);
            EXPECT_EQ(p.position.y, 0.3f);
        }
    }
}
