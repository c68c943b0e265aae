#pragma once

#include "External/NavLib/Mesh/Source/NavMeshQuery.h"

#include <vector>

struct HeightmapData;

// Ground heights for the crowd's query: the detail triangles of the polygon nearest to a probe
// raised by the climb, and the heights of the terrains the bake recorded below it; the nearer
// of the two wins.
class HeightMeshQuery : public NavHeightQuery
{
public:
    void Init(const NavMeshQuery* query, const std::vector<HeightmapData>* heightmaps, float walkableClimb);
    NavStatus GetHeight(PolyRef ref, const float* pos, float* outHeight) const override;

    bool SampleDetail(PolyRef ref, const float* probe, float* height) const;
    bool SampleHeightmaps(const float* probe, float* height) const;
    float GetProbeOffset() const { return m_ProbeOffset; }

private:
    const NavMeshQuery* m_Query = nullptr;
    const std::vector<HeightmapData>* m_Heightmaps = nullptr;
    float m_ProbeOffset = 0.0f;
};
