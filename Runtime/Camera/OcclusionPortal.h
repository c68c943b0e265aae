#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

// A gate of the level's occlusion data: while closed, what it hides is culled. Bound to its
// gate by the scene's occlusion rebuild.
class OcclusionPortal : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(OcclusionPortal, Tovak::Component, 41)
    DECLARE_OBJECT_SERIALIZE()
public:
    OcclusionPortal(MemoryLabel label, ObjectCreationMode mode);

    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;

    bool GetOpen() const { return m_Open; }
    void SetOpen(bool open);
    // "m_Open" while the game object is active; an inactive portal opens its gate.
    bool IsEffectivelyOpen();
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }

private:
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    Vector3f m_Size{1.0f, 1.0f, 1.0f};
    std::int32_t m_PortalIndex = -1;
    bool m_Open = true;
};

void RegisterOcclusionPortalCallbacks();
