#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>

class Transform;

// A baked connection between two places of the navigation mesh (class 191). At run time it
// claims its connection (the mesh learns the component's instance ID) and forwards changes of its
// activated state and cost to the mesh; start, end and direction are inputs of the bake.
class OffMeshLink : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(OffMeshLink, Tovak::Component, 191)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr std::uint32_t kNotBaked = 0xFFFFFFFFu;

    OffMeshLink(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;

    bool GetActivated() const { return m_Activated; }
    void SetActivated(bool activated);
    float GetCostOverride() const { return m_CostOverride; }
    void SetCostOverride(float cost);
    // An agent is crossing it; false without a crowd mesh.
    bool GetOccupied() const;

    std::uint32_t GetNavPolyRef() const { return m_NavPolyRef; }
    void SetNavPolyRef(std::uint32_t ref) { m_NavPolyRef = ref; }
    Transform* GetStart() const;
    Transform* GetEnd() const;
    void SetStart(Transform* start);
    void SetEnd(Transform* end);
    bool GetBiDirectional() const { return m_BiDirectional; }

private:
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    std::uint32_t m_NavPolyRef = kNotBaked;
    float m_CostOverride = -1.0f;
    bool m_BiDirectional = true;
    bool m_Activated = true;
};

void RegisterOffMeshLinkCallbacks();
