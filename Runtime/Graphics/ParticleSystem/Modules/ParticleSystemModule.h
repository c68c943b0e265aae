#pragma once

#include <cstdint>

// The base of the fifteen particle-system modules: an enabled flag and the hooks every module
// answers. Each module's name is also its class name and its field name in files.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabled) : m_Enabled(enabled) {}
    virtual ~ParticleSystemModule() = default;

    // Clamps the module's values into their legal ranges after a load.
    virtual void Validate() {}
    virtual const char* GetName() const = 0;
    // Not consulted by the particle system.
    virtual bool CheckMode() const { return true; }

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

protected:
    bool m_Enabled;
};

// A module's seed: the stored one, or for 0 the next value of that module kind's counter (main
// thread only, at load).
std::uint32_t NextParticleSeed(std::uint32_t& counter, std::uint32_t randomSeed);
