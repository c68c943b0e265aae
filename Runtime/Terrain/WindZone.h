#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Utilities/LinkedList.h"

enum WindZoneMode
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1,
};

// A source of wind (class 182): along its forward direction everywhere, or (any other mode)
// outwards from its position within a radius; it counts while enabled on an active object.
class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone, Behaviour, 182)
    DECLARE_OBJECT_SERIALIZE()
public:
    WindZone(MemoryLabel label, ObjectCreationMode mode);
    ~WindZone() override;

    void ResetDefaults() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    // (wind vector, turbulence) on the box at time t (seconds since the level loaded).
    Vector4f ComputeForce(const AABB& bounds, float time) const;

    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }
    bool IsInWindManager() const { return m_Node.IsInList(); }

private:
    int m_Mode = kWindZoneDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;
    LinkedListElement<WindZone> m_Node;
};

// Every active wind zone of the process, in the order they became active.
class WindManager
{
public:
    // Created on first use, destroyed at exit.
    static WindManager& GetInstance();
    ~WindManager() { m_Zones.Clear(); }

    void AddZone(LinkedListElement<WindZone>& node) { m_Zones.PushBack(node); }
    // The sum over the zones at the time since the level loaded; zero without zones.
    Vector4f ComputeWindForce(const AABB& bounds);
    int GetZoneCount() const { return m_Zones.Count(); }

private:
    WindManager() = default;
    LinkedList<WindZone> m_Zones;
};

void RegisterWindZoneClass();
void RegisterWindZoneCallbacks();
