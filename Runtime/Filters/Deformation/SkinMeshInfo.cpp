#include "Runtime/Filters/Deformation/SkinMeshInfo.h"

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>

void SkinMeshInfo::Release()
{
    if (allocatedBuffer)
        FreeWithLabel(allocatedBuffer, kMemSkinning);
    allocatedBuffer = nullptr;
}

namespace
{
void TransformPoint(const Matrix4x4f& m, const float* in, float w, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * in[0] + m.Get(row, 1) * in[1] + m.Get(row, 2) * in[2] + m.Get(row, 3) * w;
}
} // namespace

void SkinMesh(SkinMeshInfo& info)
{
    if (!info.inVertices || !info.outVertices || !info.influences || !info.cachedPose)
        return;
    for (int v = 0; v < info.vertexCount; ++v)
    {
        float in[6] = {};
        std::memcpy(in, info.inVertices + static_cast<size_t>(v) * info.inStride,
                    sizeof(float) * (info.hasNormals ? 6 : 3));
        float out[6] = {};
        const BoneInfluence& influence = info.influences[v];
        for (int b = 0; b < 4; ++b)
        {
            const float weight = influence.weight[b];
            const int bone = influence.boneIndex[b];
            if (weight == 0.0f || bone < 0 || bone >= info.boneCount)
                continue;
            float p[3];
            TransformPoint(info.cachedPose[bone], in, 1.0f, p);
            for (int i = 0; i < 3; ++i)
                out[i] += weight * p[i];
            if (info.hasNormals)
            {
                TransformPoint(info.cachedPose[bone], in + 3, 0.0f, p);
                for (int i = 0; i < 3; ++i)
                    out[3 + i] += weight * p[i];
            }
        }
        std::memcpy(info.outVertices + static_cast<size_t>(v) * info.outStride, out,
                    sizeof(float) * (info.hasNormals ? 6 : 3));
    }
}
