#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LabelledByteArray.h"

#include <cstdint>
#include <cstring>

// The most particles one legacy emitter holds.
constexpr int kMaxLegacyParticles = 16250;

// One particle of the legacy emitters, in world space or in the emitter's space.
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // radians
    float angularVelocity; // radians per second
    float energy;          // seconds left; removed at 0 or less
    float startEnergy;
    ColorRGBA32 color;
};
static_assert(sizeof(Particle) == 48, "legacy particles are 48 bytes");

// The emitter's particles: capacity only grows, removal moves the last particle in (order is not
// kept), and the size never passes kMaxLegacyParticles.
class LegacyParticleArray
{
public:
    LegacyParticleArray() : m_Bytes(kMemParticles) {}
    LegacyParticleArray(const LegacyParticleArray&) = delete;
    LegacyParticleArray& operator=(const LegacyParticleArray&) = delete;

    int size() const { return static_cast<int>(m_Bytes.Size() / sizeof(Particle)); }
    bool empty() const { return m_Bytes.Empty(); }
    int capacity() const { return static_cast<int>(m_Bytes.Capacity() / sizeof(Particle)); }
    void reserve(int count)
    {
        if (count > capacity())
            m_Bytes.Reserve(static_cast<std::uint32_t>(Clamp(count)) * sizeof(Particle));
    }
    // New particles are zeroed.
    void resize(int count)
    {
        const int old = size();
        count = Clamp(count);
        m_Bytes.Resize(static_cast<std::uint32_t>(count) * sizeof(Particle), false);
        for (int i = old; i < count; ++i)
            data()[i] = ZeroParticle();
    }
    void clear() { m_Bytes.Resize(0, false); }
    void push_back(const Particle& particle)
    {
        const int at = size();
        if (at + 1 > capacity())
            reserve(at < 8 ? 16 : 2 * at);
        resize(at + 1);
        if (size() > at)
            data()[at] = particle;
    }
    // The last particle moves into slot i; count is the caller's running count, shrunk by one.
    void KillParticle(int i, int& count)
    {
        --count;
        data()[i] = data()[count];
        resize(count);
    }

    Particle* data() { return reinterpret_cast<Particle*>(m_Bytes.Data()); }
    const Particle* data() const { return reinterpret_cast<const Particle*>(m_Bytes.Data()); }
    Particle& operator[](int i) { return data()[i]; }
    const Particle& operator[](int i) const { return data()[i]; }

    static Particle ZeroParticle()
    {
        Particle p;
        p.position = p.velocity = Vector3f(0.0f, 0.0f, 0.0f);
        p.size = p.rotation = p.angularVelocity = p.energy = p.startEnergy = 0.0f;
        p.color = ColorRGBA32(0, 0, 0, 0);
        return p;
    }

private:
    static int Clamp(int count) { return count < 0 ? 0 : (count > kMaxLegacyParticles ? kMaxLegacyParticles : count); }
    LabelledByteArray m_Bytes;
};

// What the emitter shares with its animator, collider and renderer every frame.
struct ParticleEmitterInfo
{
    MinMaxAABB bounds;
    float maxEmitterParticleSize = 0.0f;
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    std::uint8_t useWorldSpace = 1;
    std::uint8_t hadEverEmitted = 0;
    std::uint8_t isEmitting = 0;
};

// The script's particle record: angles in degrees, colour as floats (60 bytes).
struct ScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(ScriptParticle) == 60, "the script's particle record is 60 bytes");

constexpr float kLegacyPi = 3.1415927f;
inline float LegacyDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * kLegacyPi;
}
inline float LegacyRadiansToDegrees(float radians)
{
    return radians * 0.5f / kLegacyPi * 360.0f;
}
