#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

// A box of the level marked for the visibility data: where viewers go and what they see.
class OcclusionArea : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea, Tovak::Component, 192)
    DECLARE_OBJECT_SERIALIZE()
public:
    OcclusionArea(MemoryLabel label, ObjectCreationMode mode);
    void ResetDefaults() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }

private:
    Vector3f m_Size{1.0f, 1.0f, 1.0f};
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    std::int32_t m_TargetResolution = 0;
    bool m_IsViewVolume = true;
    bool m_IsTargetVolume = true;
};

void RegisterOcclusionAreaCallbacks();
