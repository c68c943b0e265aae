/*
 * Computes the wind on a bounding box as the sum of the forces of the registered zones. A zone
 * enters the manager's list through AddToUpdateLists and leaves it through RemoveFromUpdateLists
 * or its destructor. ComputeWindForce reads the level time once and passes it to each listed
 * zone's ComputeForce, which returns wind in x, y, z and turbulence in w. The list links nodes
 * embedded in the zones, so a zone must leave it before its memory goes.
 */
#include "Runtime/Terrain/WindZone.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <cmath>

WindZone::WindZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}

WindZone::~WindZone()
{
    // The node lives inside this object; left linked, it would have the manager walk freed memory.
    m_Node.RemoveFromList();
}

void WindZone::ResetDefaults()
{
    Super::ResetDefaults();
    // These values repeat the member initialisers in the header, so change both together.
    m_Mode = kWindZoneDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

template <class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

IMPLEMENT_OBJECT_SERIALIZE(WindZone)

void WindZone::AddToUpdateLists()
{
    WindManager::GetInstance().AddZone(m_Node);
}

void WindZone::RemoveFromUpdateLists()
{
    m_Node.RemoveFromList();
}

Vector4f WindZone::ComputeForce(const AABB& bounds, float time) const
{
    const Vector3f& c = bounds.m_Center;
    // Position shifts the phase by 0.1 radians per unit along x and z, so neighbouring boxes sway
    // out of step.
    const float angle = c.x * 0.1f + time * kPI * m_WindPulseFrequency + c.z * 0.1f;
    // The three cosines add up to at most 3: with magnitude 0.5 the pulse peaks at 3 * 0.333 * 0.5
    // + 1 = 1.4995.
    float pulse =
        (std::cos(angle) + std::cos(angle * 0.375f) + std::cos(angle * 0.05f)) * 0.333f * m_WindPulseMagnitude + 1.0f;
    Tovak::GameObject* gameObject = const_cast<WindZone*>(this)->GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    Vector3f direction(0.0f, 0.0f, 0.0f);
    if (m_Mode == kWindZoneDirectional)
    {
        if (transform != nullptr)
            direction = NormalizeVector3OrZero(
                RotateVectorByQuaternion(transform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f)));
    }
    else
    {
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        // Falls off with the squared distance: 10 units away with radius 20 gives 1 - 100 / 400 =
        // 0.75.
        const float attenuation = 1.0f - bounds.SqrDistanceToPoint(position) / (m_Radius * m_Radius);
        // The negated test also catches NaN, which a zero radius gives at distance zero.
        if (!(attenuation > 0.0f))
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        pulse *= attenuation;
        // A spherical zone at the reference point pushes nowhere.
        direction = NormalizeVector3OrZero(Vector3f(c.x, c.y + bounds.m_Extent.y * 0.5f, c.z) - position);
    }
    const Vector3f wind = direction * (m_WindMain * pulse);
    // Turbulence does not depend on the direction or on m_WindMain, so it remains even where the
    // wind vector is zero.
    return Vector4f(wind.x, wind.y, wind.z, m_WindTurbulence * pulse);
}

WindManager& WindManager::GetInstance()
{
    static WindManager manager;
    return manager;
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds)
{
    const TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (WindZone* zone : m_Zones)
    {
        const Vector4f force = zone->ComputeForce(bounds, t);
        sum = Vector4f(sum.x + force.x, sum.y + force.y, sum.z + force.z, sum.w + force.w);
    }
    return sum;
}

void RegisterWindZoneClass()
{
    RegisterClassAfterBase<WindZone>(&RegisterBehaviourClass, false);
}

void RegisterWindZoneCallbacks()
{
    RegisterClassCallbacks(WindZone::GetClassIDStatic(), &RegisterWindZoneClass, nullptr, nullptr);
}
