#pragma once

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"

#include <string>
#include <vector>

class Mesh;
class Transform;

// One sub-mesh of one mesh with the matrix it is combined under; records without a mesh are
// skipped.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform;
};

// One object of a static batch: its mesh and the matrix into the batch's space.
struct MeshInstance
{
    Mesh* mesh = nullptr;
    Transform* transform = nullptr; // carried only; the combiners never read it
    Matrix4x4f matrix;
    Vector4f lightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
};

// One sub-mesh of a static batch: where its mesh's vertices start in the combined mesh.
struct SubMeshInstance
{
    Mesh* mesh = nullptr;
    int vertexOffset = 0;
    Transform* transform = nullptr; // carried only
    int subMeshIndex = 0;
    bool flipWinding = false;
};

// Fills out with the instances' geometry, one sub-mesh (merge) or one per instance with a mesh.
// On an input error out is left as it was (its skin caches apart).
void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& out, bool mergeSubMeshes, bool useMatrices);

// False, with the text logged, when a record has no mesh or the meshes hold more vertices than
// 16-bit indices reach.
bool CheckStaticBatchVertices(const std::vector<MeshInstance>& instances);
// The instances' vertices in one space, with lightmap coordinates tiled per instance. False, out
// untouched, when CheckStaticBatchVertices refuses.
bool CombineMeshVerticesForStaticBatching(const std::vector<MeshInstance>& instances, const std::string& name,
                                          Mesh& out);
// One sub-mesh of out per instance, indices moved by the instance's vertex offset. False, out
// untouched, when a record has no mesh.
bool CombineMeshIndicesForStaticBatching(const std::vector<SubMeshInstance>& instances, bool generateStrips,
                                         Mesh& out);

extern const char* const kStaticBatchMeshGone;
