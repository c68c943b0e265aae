#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>
#include <vector>

class Mesh;
class NxCloth;
struct NxClothDesc;
class NxClothMesh;
class NxScene;
class RandomGenerator;
struct NxMeshData;

namespace Tovak
{
// The shared base of the cloth components: the properties every kit cloth has, pausing, the
// per-step accelerations, and the buffers the kit writes and the cloth renderer reads.
class Cloth : public Behaviour
{
    DECLARE_OBJECT_CLASS(Cloth, Behaviour, 183)
    DECLARE_OBJECT_SERIALIZE()
public:
    Cloth(MemoryLabel label, ObjectCreationMode mode);
    ~Cloth() override;

    void ResetDefaults() override;
    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void FixedUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    // Brings the render-side buffers up to date with the kit's latest results.
    virtual void SyncMeshBuffers();
    virtual void Sleep();
    virtual void WakeUp();
    virtual void Create() = 0;
    virtual void Cleanup();

    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetDamping(float value);
    void SetThickness(float value);
    void SetUseGravity(bool value);
    void SetSelfCollision(bool value);
    void SetExternalAcceleration(const Vector3f& value);
    void SetRandomAcceleration(const Vector3f& value);
    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    float GetDamping() const { return m_Damping; }
    float GetThickness() const { return m_Thickness; }
    bool GetUseGravity() const { return m_UseGravity; }
    bool GetSelfCollision() const { return m_SelfCollision; }
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }

    // pause raises the pause count, else lowers it; the kit cloth sleeps while it is not 0.
    void AdjustActiveCount(bool pause);
    int GetPauseCount() const { return m_PauseCount; }

    // Builds every buffer from m_Mesh; false (buffers untouched) when the mesh yields no vertices
    // or is too large for 16-bit vertex numbers.
    bool SetupMeshData(bool transformToWorld, bool skinned, uint32_t tearMultiplier);
    void SetupClothDesc(NxClothDesc& desc, bool tearable);
    void FillMeshData(NxMeshData& data);
    NxClothMesh* CookClothMesh(bool tearable);

    NxCloth* GetKitCloth() const { return m_Cloth; }

    // The generator every cloth draws its random accelerations from.
    static RandomGenerator& GetRandomGenerator();
    static void ReseedRandomGenerator(uint32_t seed);

    PPtr<Mesh> m_Mesh;
    float m_BendingStiffness;
    float m_StretchingStiffness;
    float m_Damping;
    float m_Thickness;
    bool m_UseGravity;
    bool m_SelfCollision;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;

    NxCloth* m_Cloth = nullptr;
    NxScene* m_Scene = nullptr;
    int m_PauseCount = 0;
    bool m_PutToSleep = false;
    bool m_NeedsWakeUp = false;
    uint32_t m_NumSimVertices = 0;
    uint32_t m_NumKitVertices = 0;
    uint32_t m_NumRenderVertices = 0;
    uint32_t m_NumSimIndices = 0;
    uint32_t m_NumKitIndices = 0;
    uint32_t m_NumRenderIndices = 0;
    std::vector<Vector3f> m_SimVertices;
    std::vector<Vector3f> m_RenderVertices;
    std::vector<Vector3f>* m_ActiveVertices;
    std::vector<Vector3f> m_SimNormals;
    std::vector<Vector3f> m_RenderNormals;
    std::vector<Vector3f>* m_ActiveNormals;
    std::vector<uint16_t> m_SimIndices;
    std::vector<uint16_t> m_RenderIndices;
    std::vector<uint16_t>* m_ActiveIndices;
    std::vector<Vector4f> m_Tangents;
    std::vector<Vector2f> m_UV;
    std::vector<Vector2f> m_UV2;
    std::vector<ColorRGBA32> m_Colors;
    uint32_t m_NumKitParentIndices = 0;
    std::vector<uint16_t> m_ParentIndices;
    std::vector<uint16_t> m_VertexMap;

protected:
    // The setters' range checks (each logs its message and gives the value to store); a rejected
    // non-positive value is replaced by the field's default.
    static float AtLeastZero(float value);
    static float AtMostOne(float value);
    static float AboveZero(float value, float replacement);
    // Stores value, setting changed when it differs.
    template <class T>
    static void Store(T& field, const T& value, bool& changed)
    {
        if (!(field == value))
            changed = true;
        field = value;
    }
    // (rx, ry, rz) from the shared generator, each within plus or minus the random acceleration;
    // always three draws.
    Vector3f DrawRandomAcceleration() const;
    // Read, change and write the kit cloth's flags; nothing without a kit cloth.
    void SetFlag(uint32_t flag, bool value);
    // One unit below 0.4 (0x3ECCCCCC).
    static constexpr float kWakeCounter = 0.39999998f;

    // The build-time simulation triangle list of a separate render layout: torn triangles are
    // found by comparing against it.
    std::vector<uint16_t> m_BuiltSimIndices;
    // Per welded vertex, its first render vertex.
    std::vector<uint16_t> m_FirstRenderVertex;

    // In the fixed-step list, or in the late-update list for a skinned cloth.
    ListNode m_UpdateNode;

private:
    void RemapTornRenderIndices();
};

} // namespace Tovak

// Registers class 183 (after its base) when missing; subclasses register it first.
void RegisterClothClass();
void RegisterClothCallbacks();
