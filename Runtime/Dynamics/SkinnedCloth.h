#pragma once

#include "Runtime/Dynamics/Cloth.h"
#include "Runtime/Math/Vector4f.h"

#include <vector>

class SkinnedMeshRenderer;

// How far a skinned cloth vertex may leave its skinned position, and its backstop sphere.
struct ClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0.0f;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(maxDistanceBias, "maxDistanceBias");
        transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};
static_assert(sizeof(ClothConstrainCoefficients) == 16);

namespace Tovak
{
// The vertices of the skinned mesh renderer on the same game object, simulated as cloth in a
// cloth scene within per-vertex limits around where skinning puts them.
class SkinnedCloth : public Cloth
{
    DECLARE_OBJECT_CLASS(SkinnedCloth, Cloth, 163)
    DECLARE_OBJECT_SERIALIZE()
public:
    SkinnedCloth(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedCloth() override;

    void ResetDefaults() override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
    void Create() override;
    void Cleanup() override;

    // The renderer's freshly skinned vertices (normals and tangents may be null, one stride for
    // all three) become the constraint pose; the write-back goes to the same buffer.
    virtual void SetUpSkinnedBuffers(const Vector3f* positions, const Vector3f* normals, const Vector4f* tangents,
                                     int stride);
    // The simulated vertices into the renderer's buffer, in the root's space.
    void WriteBack();
    void ApplyCoefficients();
    // Copies as many entries as m_Coefficients holds.
    void SetCoefficients(const ClothConstrainCoefficients* coefficients);
    void SetEnabledFading(bool enabled, float fadeTime);
    void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
    void SetWorldAccelerationScale(float value) { m_WorldAccelerationScale = value; }
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }

    float m_FadeValue = 0.0f;
    float m_FadeTarget = 1.0f;
    float m_FadeTime = 0.1f;
    bool m_NeedsTeleport = true;
    Vector3f* m_OutVertices = nullptr;
    Vector3f* m_OutNormals = nullptr;
    Vector4f* m_OutTangents = nullptr;
    int m_OutStride = 0;
    Vector3f m_LastPosition;
    Vector3f m_LastVelocity;
    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1.0f;
    std::vector<ClothConstrainCoefficients> m_Coefficients;

private:
    SkinnedMeshRenderer* GetRenderer();
    // Hands the cloth to the renderer and remembers which one holds it.
    void DrawWith(SkinnedMeshRenderer& renderer);
    int m_DrawingRendererID = 0;
    Vector3f RootPosition();
};
} // namespace Tovak

void RegisterSkinnedClothClass();
void RegisterSkinnedClothCallbacks();
