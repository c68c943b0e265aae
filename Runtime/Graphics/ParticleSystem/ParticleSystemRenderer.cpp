#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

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

void ParticleSystemRenderer::Render(int, const ChannelAssigns&)
{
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
