/*
 * Draws the particles of the system on the same game object, together with those of sub-emitters
 * that have no renderer of their own. Render gathers camera, transform and settings into one
 * context, collects the systems to draw, optionally sorts by view depth, computes sizes and
 * colors, and passes each storage to DrawStorage, which picks quads or mesh copies. Both paths
 * fill the device's shared dynamic vertex buffer in chunks. Mesh drawing relies on the mesh and
 * index list prepared by UpdateCachedMesh, so that must run again after the mesh reference
 * changes.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleQuads.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRenderValues.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemSort.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticle, label, mode)
{
    // The renderer starts hidden; UpdateRenderer shows it once it finds a particle system on the
    // same game object.
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    // Only the settings are transferred. The cached mesh, its indices and the particle bounds are
    // runtime state: AfterLoad rebuilds the first two, and SetParticleWorldAABB supplies the
    // bounds.
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

void ParticleSystemRenderer::ResetDefaults()
{
    Super::ResetDefaults();
    m_RenderMode = ParticleSystemRenderMode::Billboard;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_SortMode = 0;
    m_Mesh = PPtr<Mesh>();
    m_ParticleWorldAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Also replaces NaN.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
}

void ParticleSystemRenderer::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    UpdateCachedMesh();
}

void ParticleSystemRenderer::UpdateCachedMesh()
{
    // Everything is cleared first, so each early return below leaves no stale mesh or indices
    // behind. Clearing m_MeshReported lets a newly assigned mesh log its own error once.
    m_CachedMesh = nullptr;
    m_MeshReported = false;
    m_CachedIndices.clear();
    Mesh* mesh = m_Mesh;
    // Only a mesh with exactly one submesh is accepted. Otherwise the cached pointer stays null
    // and DrawMeshes returns without drawing or logging.
    if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
        return;
    m_CachedMesh = mesh;
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    const std::uint16_t* indices = mesh->GetSubMeshIndices(0);
    // The mesh stays cached with an empty index list here, so DrawMeshes later reports it as not
    // drawable instead of skipping it silently.
    if (indices == nullptr || subMesh.indexCount == 0)
        return;
    if (subMesh.isTriStrip)
    {
        // Strips are expanded to a plain triangle list, three indices per counted triangle,
        // because the copies of many particles are joined into one indexed triangle draw. The list
        // must have its full size before DestripifyU16 writes through the raw pointer.
        m_CachedIndices.resize(3 * CountTrianglesInStrip(indices, subMesh.indexCount));
        DestripifyU16(indices, subMesh.indexCount, m_CachedIndices.data());
    }
    else
    {
        m_CachedIndices.assign(indices, indices + subMesh.indexCount);
    }
}

void ParticleSystemRenderer::SetParticleWorldAABB(const AABB& box)
{
    m_ParticleWorldAABB = box;
    // The local box is derived from the world box, so a new world box also queues this renderer
    // for an update.
    SetInPendingUpdateList(true);
}

AABB ParticleSystemRenderer::GetParticleLocalAABB()
{
    Transform& root = GetBatchRootTransform();
    return InverseTransformAABB(m_ParticleWorldAABB, root.GetPosition(), root.GetRotation());
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = GetParticleLocalAABB();
}

void ParticleSystemRenderer::UpdateRenderer()
{
    Tovak::GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->QueryComponentByClassID(ParticleSystem::GetClassIDStatic()) != nullptr)
    {
        SetVisible(true);
        SetTransformDirty();
    }
    else
    {
        SetInPendingUpdateList(false);
    }
    Super::UpdateRenderer();
}

namespace
{
bool HasOwnRenderer(ParticleSystem& system)
{
    Tovak::GameObject* owner = system.GetGameObject();
    // A system without a game object counts as having no renderer, so its parent's renderer draws
    // it.
    return owner != nullptr && owner->QueryComponentByClassID(ParticleSystemRenderer::GetClassIDStatic()) != nullptr;
}

// The system, then depth first its sub-emitters without a renderer of their own (a sub with its
// own renderer is drawn by it, and so is everything below it). A visited list: sub-emitter
// references may loop back.
void CollectDrawnSystems(ParticleSystem& system, std::vector<ParticleSystem*>& out)
{
    // The output list doubles as the visited list, so a system reachable by two routes is drawn
    // once and a loop of references ends.
    if (std::find(out.begin(), out.end(), &system) != out.end())
        return;
    out.push_back(&system);
    for (ParticleSystem* sub : system.GetSubEmitters())
    {
        if (sub != nullptr && !HasOwnRenderer(*sub))
            CollectDrawnSystems(*sub, out);
    }
}

void DrawQuads(const ParticleRenderContext& context, const ParticleSystemParticles& particles,
               const ParticleRenderValues& values, const ChannelAssigns& channels)
{
    constexpr int kMaxChunk = 5333;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const int total = particles.GetCount();
    // Each particle needs four vertices and two triangles, so a full chunk has 21332 vertices and
    // 10666 triangles. For example, 12000 particles are drawn as chunks of 5333, 5333 and 1334.
    for (int first = 0; first < total; first += kMaxChunk)
    {
        const int n = std::min(kMaxChunk, total - first);
        const std::uint32_t vertices = 4u * static_cast<std::uint32_t>(n);
        void* memory = nullptr;
        // If the buffer cannot supply a chunk, the remaining particles are left out of this draw;
        // chunks already drawn stay.
        if (!vbo->GetChunk(kParticleChannelMask, vertices, 0, DynamicVBO::kDrawQuads, &memory, nullptr) ||
            memory == nullptr)
            return;
        GenerateParticleQuadChunk(context, particles, values, first, n, memory);
        vbo->ReleaseChunk(vertices, 0);
        // The view matrix is replaced for this one draw and then put back from the context, so
        // later draws see the camera's view again. The chunk has to be released before it is
        // drawn.
        device.SetViewMatrix(Matrix4x4f());
        vbo->DrawChunk(channels, 2 * n);
        device.SetViewMatrix(context.view);
    }
}
} // namespace

void ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    Tovak::GameObject* gameObject = GetGameObject();
    auto* system = gameObject != nullptr ? static_cast<ParticleSystem*>(gameObject->QueryComponentByClassID(
                                               ParticleSystem::GetClassIDStatic()))
                                         : nullptr;
    if (system == nullptr)
        return;
    // Mesh drawing turns each particle about its own axis, so the arrays are created before any
    // storage is read. This comes ahead of the empty check, so a system with no particles yet, and
    // its sub-emitters, get theirs too.
    if (m_RenderMode == ParticleSystemRenderMode::Mesh)
        EnsureAxisOfRotation(*system);
    if (system->GetParticleCount() == 0)
        return;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr)
        return;

    ParticleRenderContext context;
    context.view = GetGfxDevice().GetViewMatrix();
    // Only particles that move with the transform are stored in its space. For others the context
    // keeps its default localToWorld.
    if (system->GetSettings().moveWithTransform)
        context.localToWorld = system->GetState().localToWorld;
    context.cameraVelocity = camera->GetVelocity();
    context.mesh = m_CachedMesh;
    // The context borrows this pointer from m_CachedIndices, so UpdateCachedMesh must not run
    // while the context is in use.
    context.meshIndices = m_CachedIndices.data();
    context.meshIndexCount = static_cast<int>(m_CachedIndices.size());
    context.renderMode = m_RenderMode;
    context.tilesX = system->GetState().tilesX;
    context.tilesY = system->GetState().tilesY;
    context.maxParticleSize = m_MaxParticleSize;
    context.cameraVelocityScale = m_CameraVelocityScale;
    context.lengthScale = m_LengthScale;
    context.velocityScale = m_VelocityScale;
    context.farPlaneWidth = camera->CalculateFarPlaneWorldWidth();
    context.farClip = camera->GetFar();
    context.orthographic = camera->GetOrthographic();

    std::vector<ParticleSystem*> drawn;
    CollectDrawnSystems(*system, drawn);

    if (m_SortMode == 1)
    {
        // Particle positions pass through localToWorld and then the view, so the sort compares
        // depths as the camera sees them.
        const Matrix4x4f sortMatrix = context.view * context.localToWorld;
        // The sum is 64 bits wide so that adding many counts cannot overflow before the limit is
        // checked.
        long long total = 0;
        for (ParticleSystem* each : drawn)
            total += each->GetParticleCount();
        // Merging is needed only when sub-emitters add particles: counts of 100 and 50 give 150 >
        // 100 and are merged, while 100 and 0 fall through to sorting the system's own storage.
        // The upper limit matters because MakeViews clamps its count, and the copies below would
        // then write past the views.
        if (total > system->GetParticleCount() && total <= ParticleSystemParticles::kMaxCount)
        {
            ParticleSystemParticles merged;
            // The flag must be set before the buffer is measured, since it decides whether the
            // axis array gets space. For 150 particles the buffer takes 9600 bytes without it and
            // 11400 with it.
            merged.usesAxisOfRotation = system->GetParticles().usesAxisOfRotation;
            const int count = static_cast<int>(total);
            std::vector<std::uint8_t> buffer(merged.GetViewBufferSize(count));
            merged.MakeViews(buffer.data(), count);
            int index = 0;
            for (ParticleSystem* each : drawn)
            {
                // The index is where this system's block starts. With counts of 100 and 50 the
                // blocks start at 0 and 100, and together they fill the views exactly.
                merged.CopyFrom(each->GetParticles(), index);
                index += each->GetParticleCount();
            }
            SortParticlesByKey(merged, sortMatrix, ParticleSortKey::ViewDepth);
            ParticleRenderValues values;
            // One set of render values covers the whole merged storage, so sub-emitter particles
            // also get their size and color from the main system here, unlike in the separate
            // draws below.
            system->UpdateRenderValues(merged, values);
            DrawStorage(context, merged, values, channels);
            return;
        }
        // This reorders the system's own storage in place, so a particle index kept from before
        // the draw may now mean another particle.
        SortParticlesByKey(system->GetParticles(), sortMatrix, ParticleSortKey::ViewDepth);
    }
    for (ParticleSystem* each : drawn)
    {
        if (each->GetParticleCount() == 0)
            continue;
        ParticleRenderValues values;
        // Drawn separately, each system computes the render values of its own particles.
        each->UpdateRenderValues(each->GetParticles(), values);
        DrawStorage(context, each->GetParticles(), values, channels);
    }
}

void ParticleSystemRenderer::DrawStorage(const ParticleRenderContext& context, const ParticleSystemParticles& particles,
                                         const ParticleRenderValues& values, const ChannelAssigns& channels)
{
    if (context.renderMode == ParticleSystemRenderMode::Mesh)
        DrawMeshes(context, particles, values, channels);
    else
        DrawQuads(context, particles, values, channels);
}

void ParticleSystemRenderer::DrawMeshes(const ParticleRenderContext& context, const ParticleSystemParticles& particles,
                                        const ParticleRenderValues& values, const ChannelAssigns& channels)
{
    Mesh* mesh = context.mesh;
    if (mesh == nullptr)
        return;
    const int vertexCount = static_cast<int>(mesh->GetVertexCount());
    const int indexCount = context.meshIndexCount;
    // Too many vertices or indices leave no room for one particle per chunk; an index past the
    // vertices would reach into the next particle's or beyond the chunk.
    const bool indicesInRange =
        std::all_of(context.meshIndices, context.meshIndices + indexCount,
                    [vertexCount](std::uint16_t index) { return static_cast<int>(index) < vertexCount; });
    // Dividing and then taking one off keeps a chunk below 65536 vertices and 32000 indices, so
    // every index fits in 16 bits. With 24 vertices and 36 indices the limits are 2729 and 887, so
    // a chunk holds 887 particles. More than 32768 vertices or 16000 indices gives less than one,
    // and an empty mesh gives 0, which also avoids dividing by zero.
    const int perChunk = vertexCount > 0 && indexCount > 0
                             ? std::min(65536 / vertexCount - 1, 32000 / indexCount - 1)
                             : 0;
    if (perChunk < 1 || !indicesInRange)
    {
        // This runs on every draw, so the flag limits the log to one message until
        // UpdateCachedMesh clears it.
        if (!m_MeshReported)
        {
            m_MeshReported = true;
            char message[256];
            std::snprintf(message, sizeof(message),
                          "ParticleSystemRenderer: mesh '%s' cannot be drawn per particle (%d vertices, %d indices)",
                          mesh->GetName(), vertexCount, indexCount);
            LogMessage(message, GetInstanceID(), "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer", __LINE__,
                       kLogModeError);
        }
        return;
    }
    const std::size_t vc = static_cast<std::size_t>(vertexCount);
    const std::uint32_t available = mesh->GetAvailableChannels();
    // The mesh data is read once, before the particle loop. The fill values stand in for channels
    // the mesh lacks: zero normals, tangents and texture coordinates, and white vertex colors.
    std::vector<float> positions(3 * vc);
    std::vector<Vector3f> normals(vc, Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<Vector4f> tangents(vc, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    std::vector<Vector2f> uvs(vc, Vector2f(0.0f, 0.0f));
    std::vector<ColorRGBA32> colors(vc, ColorRGBA32(255, 255, 255, 255));
    mesh->GetVertices(positions.data());
    const bool hasNormals = (available & (1u << kShaderChannelNormal)) != 0;
    if (hasNormals)
        mesh->GetNormals(normals.data());
    // Tangents are used only along with normals; without normals both are written as zero.
    const bool hasTangents = hasNormals && (available & (1u << kShaderChannelTangent)) != 0;
    if (hasTangents)
        mesh->GetTangents(tangents.data());
    if (available & (1u << kShaderChannelTexCoord0))
        mesh->GetUV(0, uvs.data());
    if (available & (1u << kShaderChannelColor))
        mesh->GetColors32(colors.data());

    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const int total = particles.GetCount();
    const int triangles = indexCount / 3;
    for (int first = 0; first < total;)
    {
        const int n = std::min(perChunk, total - first);
        const std::uint32_t vertices = static_cast<std::uint32_t>(n * vertexCount);
        const std::uint32_t indices = static_cast<std::uint32_t>(n * indexCount);
        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        if (!vbo->GetChunk(kParticleChannelMask, vertices, indices, DynamicVBO::kDrawIndexedTriangles, &vertexMemory,
                           &indexMemory) ||
            vertexMemory == nullptr || indexMemory == nullptr)
            return;
        auto* out = static_cast<ParticleVertex*>(vertexMemory);
        auto* outIndices = static_cast<std::uint16_t*>(indexMemory);
        // Each particle gets a full copy of the mesh, with vertices and indices written one after
        // another. Both output pointers run on across particles, so the loops must write exactly n
        // * vertexCount vertices and n * indexCount indices.
        for (int i = first; i < first + n; ++i)
        {
            const std::size_t p = static_cast<std::size_t>(i);
            const Vector3f axis = particles.usesAxisOfRotation ? particles.axisOfRotation[p] : Vector3f(0, 1, 0);
            const Quaternionf q = AxisAngleToQuaternion(axis, particles.rotation[p]);
            const float size = values.size[p];
            Matrix4x4f trs;
            trs.SetTRS(particles.position[p], q, Vector3f(size, size, size));
            const Matrix4x4f vertexMatrix = context.localToWorld * trs;
            // The second matrix leaves out the particle's size, so normals and tangents are not
            // scaled by it. They are still affected by localToWorld.
            trs.SetTRS(particles.position[p], q, Vector3f(1.0f, 1.0f, 1.0f));
            const Matrix4x4f normalMatrix = context.localToWorld * trs;
            const ColorRGBA32 color = values.color[p];
            for (std::size_t v = 0; v < vc; ++v, ++out)
            {
                out->position = vertexMatrix.MultiplyPoint3(
                    Vector3f(positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]));
                out->normal = hasNormals ? normalMatrix.MultiplyVector3(normals[v]) : Vector3f(0.0f, 0.0f, 0.0f);
                // The particle's color is combined with the mesh's vertex color, then copied as
                // raw bytes into the vertex's color field.
                const ColorRGBA32 mixed = MultiplyColorRGBA32(color, colors[v]);
                std::memcpy(&out->color, &mixed, sizeof(out->color));
                out->uv[0] = uvs[v].x;
                out->uv[1] = uvs[v].y;
                const Vector3f t = hasTangents ? normalMatrix.MultiplyVector3(
                                                     Vector3f(tangents[v].x, tangents[v].y, tangents[v].z))
                                               : Vector3f(0.0f, 0.0f, 0.0f);
                out->tangent[0] = t.x;
                out->tangent[1] = t.y;
                out->tangent[2] = t.z;
                // The fourth tangent component is carried over unrotated, because only x, y and z
                // form a direction.
                out->tangent[3] = hasTangents ? tangents[v].w : 0.0f;
            }
            // Indices count from the start of the chunk, not of the storage. With 24 vertices per
            // mesh, the third particle of a chunk has base 48, so mesh index 5 becomes 53.
            const std::uint16_t base = static_cast<std::uint16_t>((i - first) * vertexCount);
            for (int k = 0; k < indexCount; ++k)
                *outIndices++ = static_cast<std::uint16_t>(base + context.meshIndices[k]);
        }
        vbo->ReleaseChunk(vertices, indices);
        // The vertices already went through localToWorld, so they are drawn with the camera's view
        // matrix, unlike the quads.
        device.SetViewMatrix(context.view);
        vbo->DrawChunk(channels, n * triangles);
        first += n;
    }
}

void ParticleSystemRenderer::EnsureAxisOfRotation(ParticleSystem& system)
{
    // A visited list: sub-emitter references may loop back.
    std::vector<ParticleSystem*> visited{&system};
    // The list grows while it is walked, so the loop goes by index: push_back may move the
    // elements and would invalidate iterators. Systems are handled in the order they were found.
    for (std::size_t next = 0; next < visited.size(); ++next)
    {
        ParticleSystemParticles& particles = visited[next]->GetParticles();
        // Existing arrays are left alone, since creating one again would reset its axes to the
        // default.
        if (!particles.usesAxisOfRotation)
            particles.CreateAxisOfRotation();
        for (ParticleSystem* sub : visited[next]->GetSubEmitters())
        {
            if (sub == nullptr || std::find(visited.begin(), visited.end(), sub) != visited.end())
                continue;
            Tovak::GameObject* owner = sub->GetGameObject();
            // The walk stops at a sub-emitter with its own renderer, the same rule
            // CollectDrawnSystems follows, so the systems drawn here are the ones that get the
            // array.
            if (owner != nullptr && owner->QueryComponentByClassID(ParticleSystemRenderer::GetClassIDStatic()) != nullptr)
                continue;
            visited.push_back(sub);
        }
    }
}

namespace
{
void RegisterParticleSystemRendererClass()
{
    RegisterClassAfterBase<ParticleSystemRenderer>(&RegisterRendererClass, false);
}
} // namespace

void RegisterParticleSystemRendererCallbacks()
{
    RegisterClassCallbacks(ParticleSystemRenderer::GetClassIDStatic(), &RegisterParticleSystemRendererClass, nullptr,
                           nullptr);
}
