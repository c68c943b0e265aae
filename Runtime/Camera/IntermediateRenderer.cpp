/*
 * Builds, draws and frees renderers that last one frame. Construction fixes the transform data and
 * bounds once and links the renderer into its mesh's user list, so a mesh destroyed before drawing
 * can clear the pointer that Render tests. AddIntermediateRenderer then hands the object to a
 * camera or the scene, and DeleteIntermediateRenderersFrom frees a list's tail through the class's
 * own operator delete.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <new>

namespace
{
constexpr std::size_t kPoolChunkSize = 65536;
constexpr float kTransformTypeTolerance = 0.00001f;

// Built on the first call, so a static elsewhere that allocates a renderer before this file's
// statics are made still finds the pool ready.
MemoryPool& IntermediateRendererPool()
{
    static MemoryPool pool("IntermediateRenderer", sizeof(IntermediateRenderer), kPoolChunkSize, kMemRenderer);
    return pool;
}

// Made at start-up rather than at the first draw of a frame.
[[maybe_unused]] const bool s_PoolCreated = (IntermediateRendererPool(), true);
} // namespace

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Tovak::Material> material,
                                           int layer, bool castShadows, bool receiveShadows, int subMeshIndex)
    : BaseRenderer(kRendererIntermediate), m_MeshNode(this)
{
    Initialize(matrix, mesh != nullptr ? mesh->GetBounds() : AABB::zero, mesh, material, layer, castShadows,
               receiveShadows, subMeshIndex);
}

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, const AABB& localBounds, Mesh* mesh,
                                           PPtr<Tovak::Material> material, int layer, bool castShadows,
                                           bool receiveShadows, int subMeshIndex)
    : BaseRenderer(kRendererIntermediate), m_MeshNode(this)
{
    Initialize(matrix, localBounds, mesh, material, layer, castShadows, receiveShadows, subMeshIndex);
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, Mesh* mesh,
                                      PPtr<Tovak::Material> material, int layer, bool castShadows,
                                      bool receiveShadows, int subMeshIndex)
{
    m_Mesh = mesh;
    m_Material = material;
    // A layer outside 0 to 31 becomes 0 (32 and -1 alike), which keeps the shift in GetLayerMask
    // in range.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_SubMeshIndex = subMeshIndex;
    if (mesh != nullptr)
    {
        mesh->AddIntermediateUser(m_MeshNode);
        // With two sub-meshes, index 2 or -1 falls back to 0. Without a mesh the index stays as
        // given, since Render then returns before using it.
        if (subMeshIndex < 0 || subMeshIndex >= static_cast<int>(mesh->GetSubMeshCount()))
            m_SubMeshIndex = 0;
    }
    TransformInfo& info = m_TransformInfo;
    info.worldMatrix = matrix;
    float scale = 1.0f;
    info.transformType = ComputeTransformType(matrix, scale, kTransformTypeTolerance);
    info.invScale = 1.0f / scale;
    info.localAABB = localBounds;
    info.worldAABB = TransformAABB(localBounds, matrix);
    m_SceneNode.renderer = this;
    m_SceneNode.layer = m_Layer;
    m_SceneNode.isIntermediate = 1;
    BaseRenderer::RendererBecameVisible();
    // UpdateTransformInfo is empty here, so the values filled in above are final and nothing is
    // left to recompute.
    m_MatrixDirty = false;
    m_BoundsDirty = false;
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_IsVisibleInScene = false;
    // This may point into m_PropertyBlock, a member that is already gone when the base destructor
    // runs.
    m_CustomProperties = nullptr;
    // Unlinked so that the mesh cannot call back into a destroyed renderer.
    m_MeshNode.RemoveFromList();
}

void* IntermediateRenderer::operator new(std::size_t size) noexcept
{
    // Test doubles derived from this class are larger than a pool block.
    if (size != sizeof(IntermediateRenderer))
        return ::operator new(size, std::nothrow);
    // Null (logged by the pool) when no chunk can be added: nothing is constructed.
    return IntermediateRendererPool().Allocate(size);
}

void IntermediateRenderer::operator delete(void* block, std::size_t size)
{
    // The virtual destructor makes delete pass the size of the real type, so a block goes back to
    // the allocator that operator new took it from.
    if (size != sizeof(IntermediateRenderer))
    {
        ::operator delete(block);
        return;
    }
    IntermediateRendererPool().Deallocate(block);
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_PropertyBlock = block;
    // Points at the member copy, so the caller's block need not outlive this call.
    m_CustomProperties = &m_PropertyBlock;
}

void IntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawSubMesh(channels, *m_Mesh, m_SubMeshIndex);
}

void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (renderer == nullptr)
        return;
    if (camera != nullptr)
    {
        camera->GetIntermediateRenderers().push_back(renderer);
        return;
    }
    if (Tovak::Scene* scene = GetScenePtr())
        scene->AddIntermediateRenderer(renderer);
    else
        delete renderer; // nothing would ever draw or free it
}

void DeleteIntermediateRenderersFrom(std::vector<IntermediateRenderer*>& list, std::size_t first)
{
    for (std::size_t i = first; i < list.size(); ++i)
        delete list[i];
    // With five entries and first 3, entries 3 and 4 are deleted and three stay. The test keeps a
    // first beyond the end from growing the list with null pointers.
    if (first < list.size())
        list.resize(first);
}

std::size_t GetIntermediateRendererPoolChunkCount()
{
    return IntermediateRendererPool().GetChunkCount();
}
