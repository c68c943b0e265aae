/*
 * Allocates a skinning job's bone matrices and frees them under the same memory label they were
 * allocated with, doing nothing when cachedPose is null.
 */
#include "Runtime/Filters/Deformation/SkinMeshInfo.h"

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"

void SkinMeshInfo::AllocateBoneMatrices(int count)
{
    cachedPose = static_cast<Matrix4x4f*>(AllocateWithLabel(sizeof(Matrix4x4f) * static_cast<std::size_t>(count), 64,
                                                            kMemDefault, 0, __FILE__, __LINE__));
}

void SkinMeshInfo::ReleaseBoneMatrices()
{
    if (cachedPose != nullptr)
        FreeWithLabel(cachedPose, kMemDefault);
}
