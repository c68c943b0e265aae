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
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Threads/JobScheduler.h"

#include <algorithm>

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticle, label, mode)
{
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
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
    m_CachedMesh = nullptr;
    m_CachedIndices.clear();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
        return;
    m_CachedMesh = mesh;
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    const std::uint16_t* indices = mesh->GetSubMeshIndices(0);
    if (indices == nullptr || subMesh.indexCount == 0)
        return;
    if (subMesh.isTriStrip)
    {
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
    return owner != nullptr && owner->QueryComponentByClassID(ParticleSystemRenderer::GetClassIDStatic()) != nullptr;
}

// The system, then depth first its sub-emitters without a renderer of their own (a sub with its
// own renderer is drawn by it, and so is everything below it). A visited list: sub-emitter
// references may loop back.
void CollectDrawnSystems(ParticleSystem& system, std::vector<ParticleSystem*>& out)
{
    if (std::find(out.begin(), out.end(), &system) != out.end())
        return;
    out.push_back(&system);
    for (ParticleSystem* sub : system.GetSubEmitters())
    {
        if (sub != nullptr && !HasOwnRenderer(*sub))
            CollectDrawnSystems(*sub, out);
    }
}

// Generates one chunk's quads: a large chunk in jobs of at most 1024 particles, a small one (or
// any chunk when no job group is free) on the calling thread.
void GenerateChunk(const ParticleRenderContext& context, const ParticleSystemParticles& particles,
                   const ParticleRenderValues& values, int first, int count, void* out)
{
    constexpr int kJobThreshold = 1536;
    constexpr int kJobSize = 1024;
    JobScheduler* scheduler = GetJobSchedulerPtr();
    const int group = count >= kJobThreshold && scheduler != nullptr ? scheduler->AcquireJobGroup(1) : -1;
    if (group < 0)
    {
        GenerateParticleQuads(ParticleQuadJob{&context, &particles, &values, first, count, out});
        return;
    }
    const int jobCount = (count + kJobSize - 1) / kJobSize;
    std::vector<ParticleQuadJob> jobs(static_cast<std::size_t>(jobCount));
    for (int j = 0; j < jobCount; ++j)
    {
        ParticleQuadJob& job = jobs[static_cast<std::size_t>(j)];
        job = ParticleQuadJob{&context, &particles, &values, first + j * kJobSize,
                              std::min(kJobSize, count - j * kJobSize),
                              static_cast<ParticleVertex*>(out) + 4 * j * kJobSize};
        if (!scheduler->SubmitJob(group, &GenerateParticleQuadsJob, &job, nullptr))
            GenerateParticleQuads(job);
    }
    scheduler->WaitForGroup(group);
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
    for (int first = 0; first < total; first += kMaxChunk)
    {
        const int n = std::min(kMaxChunk, total - first);
        const std::uint32_t vertices = 4u * static_cast<std::uint32_t>(n);
        void* memory = nullptr;
        if (!vbo->GetChunk(kParticleChannelMask, vertices, 0, DynamicVBO::kDrawQuads, &memory, nullptr) ||
            memory == nullptr)
            return;
        GenerateChunk(context, particles, values, first, n, memory);
        vbo->ReleaseChunk(vertices, 0);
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
    if (m_RenderMode == ParticleSystemRenderMode::Mesh)
        EnsureAxisOfRotation(*system);
    if (system->GetParticleCount() == 0)
        return;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr)
        return;

    ParticleRenderContext context;
    context.view = GetGfxDevice().GetViewMatrix();
    if (system->GetSettings().moveWithTransform)
        context.localToWorld = system->GetState().localToWorld;
    context.cameraVelocity = camera->GetVelocity();
    context.mesh = m_CachedMesh;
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
        const Matrix4x4f sortMatrix = context.view * context.localToWorld;
        long long total = 0;
        for (ParticleSystem* each : drawn)
            total += each->GetParticleCount();
        if (total > system->GetParticleCount() && total <= ParticleSystemParticles::kMaxCount)
        {
            ParticleSystemParticles merged;
            merged.usesAxisOfRotation = system->GetParticles().usesAxisOfRotation;
            const int count = static_cast<int>(total);
            std::vector<std::uint8_t> buffer(merged.GetViewBufferSize(count));
            merged.MakeViews(buffer.data(), count);
            int index = 0;
            for (ParticleSystem* each : drawn)
            {
                merged.CopyFrom(each->GetParticles(), index);
                index += each->GetParticleCount();
            }
            SortParticlesByKey(merged, sortMatrix, ParticleSortKey::ViewDepth);
            ParticleRenderValues values;
            system->UpdateRenderValues(merged, values);
            DrawStorage(context, merged, values, channels);
            return;
        }
        SortParticlesByKey(system->GetParticles(), sortMatrix, ParticleSortKey::ViewDepth);
    }
    for (ParticleSystem* each : drawn)
    {
        if (each->GetParticleCount() == 0)
            continue;
        ParticleRenderValues values;
        each->UpdateRenderValues(each->GetParticles(), values);
        DrawStorage(context, each->GetParticles(), values, channels);
    }
}

void ParticleSystemRenderer::DrawStorage(const ParticleRenderContext& context, const ParticleSystemParticles& particles,
                                         const ParticleRenderValues& values, const ChannelAssigns& channels)
{
    if (context.renderMode == ParticleSystemRenderMode::Mesh)
        return;
    DrawQuads(context, particles, values, channels);
}

void ParticleSystemRenderer::EnsureAxisOfRotation(ParticleSystem& system)
{
    // A visited list: sub-emitter references may loop back.
    std::vector<ParticleSystem*> visited{&system};
    for (std::size_t next = 0; next < visited.size(); ++next)
    {
        ParticleSystemParticles& particles = visited[next]->GetParticles();
        if (!particles.usesAxisOfRotation)
            particles.CreateAxisOfRotation();
        for (ParticleSystem* sub : visited[next]->GetSubEmitters())
        {
            if (sub == nullptr || std::find(visited.begin(), visited.end(), sub) != visited.end())
                continue;
            Tovak::GameObject* owner = sub->GetGameObject();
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
