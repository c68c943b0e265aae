#pragma once

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Matrix4x4f.h"

namespace Tovak
{
class Material;
}

// Projects its material onto the renderers inside its frustum: each receiver is drawn again with
// the material, whose shader gets three matrices into the projector's texture space.
class Projector : public Behaviour, public Renderable
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour, 119)
    DECLARE_OBJECT_SERIALIZE()
public:
    // A projector without its own queue draws after the opaque geometry.
    static constexpr int kDefaultQueue = 2501;

    Projector(MemoryLabel label, ObjectCreationMode mode);

    void ResetDefaults() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
    void RenderRenderable(int queue) override;

    void GetClampedNearFar(float& nearPlane, float& farPlane) const;
    Matrix4x4f GetProjectionMatrix(float nearPlane, float farPlane) const;
    // False for a volume that cannot be inverted (its matrices would carry NaN or infinity).
    bool HasValidVolume(float nearPlane, float farPlane) const;

    float m_NearClipPlane = 0.0f;
    float m_FarClipPlane = 0.0f;
    float m_FieldOfView = 0.0f;
    float m_AspectRatio = 0.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 0.0f;
    BitField m_IgnoreLayers;
    PPtr<Tovak::Material> m_Material;

    // The queue of the last registration, or -1 while unregistered.
    int GetRegisteredQueue() const { return m_RegisteredQueue; }

private:
    int m_RegisteredQueue = -1;
};

void RegisterProjectorClass();
void InitializeProjectorClass();
void RegisterProjectorCallbacks();
