#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

#include <cstdint>
#include <vector>

class ParticleSystem;
class Transform;
struct ParticleSystemSettings;
struct ParticleSystemState;

namespace CollisionType
{
enum : std::int32_t
{
    Planes = 0,
};
}

// Bounces particles off up to six infinite planes, each a transform's position and up
// direction. The planes are rebuilt on the main thread every frame; the test runs in the job.
class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxPlanes = 6;

    CollisionModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "CollisionModule"; }
    // "dampen" and "bounce" to [0, 2], the energy loss to [0, 1].
    void Validate() override;

    // Main thread, before the jobs: the resolving slots in order, in the system's space.
    void UpdatePlanes(const ParticleSystemSettings& settings, ParticleSystemState& state);
    // The least and most coordinates of a set of positions (infinities when empty).
    struct Box
    {
        Vector3f low;
        Vector3f high;
    };
    // Particles [first, end) against every plane; end shrinks as particles die, and the storage
    // is resized after the last plane. With a box, also the box of the positions left.
    void Update(ParticleSystem& system, int first, int& end, float dt, Box* box = nullptr);
    // The same when the step's pass has marked every particle's crossings already (bit k of
    // flags[i], by particle index, in the array GetCrossingFlags gave) and, with a box, has put
    // the box of the particles that cross none into it.
    void UpdateMarked(ParticleSystem& system, int first, int& end, float dt, Box* box);
    // Whether the step's pass may mark crossings: planes are the only collision type it takes.
    bool TakesMarkedCrossings() const { return m_Type == CollisionType::Planes; }
    // Bit k: a particle now at x and at previous before the step crosses plane k.
    std::uint8_t CrossingBits(const Vector3f& x, const Vector3f& previous) const
    {
        int bits = 0;
        for (int k = 0; k < m_PlaneCount; ++k)
        {
            const Vector3f n = m_Planes[k].normal;
            const float d = m_Planes[k].distance;
            bits |= ((Dot(n, x) + d < 0.0f) != (Dot(n, previous) + d < 0.0f) ? 1 : 0) << k;
        }
        return static_cast<std::uint8_t>(bits);
    }
    // The flags' array for count particles, for the step's pass to fill.
    std::uint8_t* GetCrossingFlags(int count);

    void SetPlane(int slot, Transform* transform);
    int GetPlaneCount() const { return m_PlaneCount; }
    const Plane& GetPlane(int i) const { return m_Planes[i]; }
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    float GetDampen() const { return m_Dampen; }
    void SetDampen(float value) { m_Dampen = value; }
    float GetBounce() const { return m_Bounce; }
    void SetBounce(float value) { m_Bounce = value; }
    float GetEnergyLossOnCollision() const { return m_EnergyLossOnCollision; }
    void SetEnergyLossOnCollision(float value) { m_EnergyLossOnCollision = value; }
    float GetMinKillSpeed() const { return m_MinKillSpeed; }
    void SetMinKillSpeed(float value) { m_MinKillSpeed = value; }

    static const char* GetTypeString() { return "CollisionModule"; }
    // Defined beside the plane references' class, for the four transfer passes.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Bit k of flag[i] for i in [first, end): particle i crosses plane k over the step.
    // With a box, the box of the particles that cross none.
    void MarkCrossings(const Vector3f* position, const Vector3f* velocity, const Vector3f* animatedVelocity,
                       int first, int end, float dt, std::uint8_t* flag, Box* box) const;
    static void GatherBox(const Vector3f* position, int first, int end, Box& box);
    // The planes' responses over flags (indexed by particle) and the flagged into the box.
    void Respond(ParticleSystem& system, int first, int& end, float dt, std::uint8_t* flag, Box* box);

    std::int32_t m_Type = CollisionType::Planes;
    PPtr<Transform> m_PlaneTransforms[kMaxPlanes];
    float m_Dampen = 0.0f;
    float m_Bounce = 1.0f;
    float m_EnergyLossOnCollision = 0.0f;
    float m_MinKillSpeed = 0.0f;
    Plane m_Planes[kMaxPlanes];
    int m_PlaneCount = 0;
    // The step's crossing flags, kept so that they are allocated once.
    std::vector<std::uint8_t> m_Crosses;
};
