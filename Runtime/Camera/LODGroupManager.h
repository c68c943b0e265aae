#pragma once

#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

struct CullingParameters;
class LODGroup;

constexpr int kMaximumLODLevels = 8;

// What one culling pass needs of an active group.
struct LODGroupRecord
{
    Vector3f worldReferencePoint;
    float cullDistanceSquared = 0.0f;
    float lodDistances[kMaximumLODLevels] = {};
    std::int32_t lodCount = 0;
    // Same unit as the distances; 0 = no cross-fade.
    float fadeDistance = 0.0f;
    LODGroup* group = nullptr;
};

// Level-of-detail selection for every active LOD group. Record 0 stands for "no active group":
// it is reserved at construction and never computed, so its mask stays 0.
class LODGroupManager
{
public:
    LODGroupManager();

    // One mask byte per group record, valid until the next call; also fills the fades.
    const std::uint8_t* ComputeLODMasks(const CullingParameters& parameters);
    // 0.999 means not fading.
    float GetLODFade(int lodGroupIndex, std::uint32_t lodMask) const;

    // Returns the new record index.
    int AddGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // The last record moves into the slot; its group is told its new index.
    void RemoveGroup(int index);
    void UpdateGroupRecord(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    void UpdateReferencePoint(int index, const Vector3f& worldReferencePoint);

    int GetRecordCount() const { return static_cast<int>(m_Records.size()); }
    const LODGroupRecord& GetRecord(int index) const { return m_Records[static_cast<size_t>(index)]; }
    std::uint8_t GetMask(int index) const { return m_LODMasks[static_cast<size_t>(index)]; }
    float GetFade(int index) const { return m_LODFades[static_cast<size_t>(index)]; }

    // Larger values keep finer levels longer.
    float lodBias = 1.0f;
    // The highest-detail level allowed; finer levels are never chosen.
    int maximumLODLevel = 0;

private:
    void SelectLODPerspective(size_t index, const CullingParameters& parameters, float sizeFactor,
                              std::uint32_t firstMask);
    void SelectLODOrthographic(size_t index, float sizeFactor, std::uint32_t firstMask);

    std::vector<std::uint8_t> m_LODMasks;
    std::vector<float> m_LODFades;
    std::vector<LODGroupRecord> m_Records;
};

// Null while no manager exists.
LODGroupManager* GetLODGroupManager();
// Not owned; null removes it.
void SetLODGroupManager(LODGroupManager* manager);
