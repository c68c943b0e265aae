#pragma once

#include "Runtime/Dynamics/Cloth.h"

#include <vector>

class Collider;

// A collider the cloth attaches to whenever it is created.
struct ClothAttachment
{
    PPtr<Collider> m_Collider;
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;

    static const char* GetTypeString() { return "ClothAttachment"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
        transfer.Transfer(m_Tearable, "m_Tearable");
        transfer.Align();
    }
};

namespace Tovak
{
// A mesh simulated as a free cloth in the physics scene, built once in world space.
class InteractiveCloth : public Cloth
{
    DECLARE_OBJECT_CLASS(InteractiveCloth, Cloth, 160)
    DECLARE_OBJECT_SERIALIZE()
public:
    InteractiveCloth(MemoryLabel label, ObjectCreationMode mode);
    ~InteractiveCloth() override;

    void ResetDefaults() override;
    void AfterLoad(int mode) override;
    void FixedUpdate() override;
    void SyncMeshBuffers() override;
    void Sleep() override;
    void WakeUp() override;
    void Create() override;

    void SetFriction(float value);
    void SetDensity(float value);
    void SetPressure(float value);
    void SetCollisionResponse(float value);
    void SetTearFactor(float value);
    void SetAttachmentTearFactor(float value);
    void SetAttachmentResponse(float value);
    void SetMesh(PPtr<Mesh> mesh);

    void AttachToCollider(Collider* collider, bool tearable, bool twoWayInteraction);
    void DetachFromCollider(Collider* collider);
    // force mode is a ForceMode value, passed on unchanged.
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int forceMode);
    void CheckTearing();

    float m_Friction;
    float m_Density;
    float m_Pressure;
    float m_CollisionResponse;
    float m_TearFactor;
    float m_AttachmentTearFactor;
    float m_AttachmentResponse;
    std::vector<ClothAttachment> m_AttachedColliders;
    bool m_IsTeared = false;
    PPtr<Mesh> m_CachedMesh;
};
} // namespace Tovak

// Registers class 160 (after its bases) when missing.
void RegisterInteractiveClothClass();
void RegisterInteractiveClothCallbacks();
