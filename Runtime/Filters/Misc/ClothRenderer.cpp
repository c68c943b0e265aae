#include "Runtime/Filters/Misc/ClothRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/Cloth.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
constexpr std::uint32_t Bit(int channel)
{
    return 1u << channel;
}

constexpr int kTriangleTopology = 0;

// A channel of the cloth's buffers, used when it holds one entry per vertex.
template <class T>
bool UseChannel(VertexBufferData& data, int channel, const std::vector<T>& buffer, size_t vertexCount)
{
    if (buffer.size() < vertexCount || vertexCount == 0)
        return false;
    data.channels[channel] = buffer.data();
    data.channelStrides[channel] = static_cast<std::uint32_t>(GetVertexChannelByteSize(channel));
    return true;
}
} // namespace

ClothRenderer::ClothRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererCloth, label, mode) {}

ClothRenderer::~ClothRenderer()
{
    // A cloth that outlives its renderer must not keep the renderer's pause. The renderer has left
    // its game object by now, so the cloth is found by the ID kept when it was paused.
    if (m_PausedByVisibility)
        if (Tovak::Cloth* cloth = PausedCloth())
            cloth->AdjustActiveCount(false);
    if (m_VBO != nullptr)
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteVBO(m_VBO);
}

template <class TransferFunction>
void ClothRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
}

IMPLEMENT_OBJECT_SERIALIZE(ClothRenderer)

void ClothRenderer::ResetDefaults()
{
    Super::ResetDefaults();
    m_PauseWhenNotVisible = true;
}

void ClothRenderer::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    if (m_VBO == nullptr)
        if (GfxDevice* device = GetGfxDevicePtr())
        {
            m_VBO = device->CreateVBO();
            if (m_VBO != nullptr)
                m_VBO->SetVertexStreamMode(1);
        }
    m_UploadedChannels = 0;
    m_MissingChannels = 0;
}

Tovak::Cloth* ClothRenderer::GetCloth()
{
    // The cloth classes implement the cloth interface; any component that does serves.
    Tovak::GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (auto* cloth = dynamic_cast<Tovak::Cloth*>(gameObject->GetComponentPtrAtIndex(i)))
            return cloth;
    return nullptr;
}

void ClothRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (!m_PauseWhenNotVisible || m_PausedByVisibility)
        return;
    if (Tovak::Cloth* cloth = GetCloth())
    {
        m_PausedByVisibility = true;
        const Object* object = dynamic_cast<const Object*>(cloth);
        m_PausedClothID = object != nullptr ? object->GetInstanceID() : 0;
        cloth->AdjustActiveCount(true);
    }
}

Tovak::Cloth* ClothRenderer::PausedCloth() const
{
    return dynamic_cast<Tovak::Cloth*>(InstanceIdToObject(m_PausedClothID));
}

void ClothRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (!m_PausedByVisibility)
        return;
    m_PausedByVisibility = false;
    if (Tovak::Cloth* cloth = PausedCloth())
        cloth->AdjustActiveCount(false);
    m_PausedClothID = 0;
}

void ClothRenderer::UpdateClothBounds()
{
    Tovak::Cloth* cloth = GetCloth();
    const Tovak::ClothMeshBuffers* buffers = cloth != nullptr ? cloth->GetMeshBuffers() : nullptr;
    m_ClothBounds = AABB::zero;
    if (buffers != nullptr && buffers->vertexCount > 0 && !buffers->vertices.empty())
    {
        const size_t count = std::min(buffers->vertices.size(), static_cast<size_t>(buffers->vertexCount));
        m_ClothBounds = AABB(buffers->vertices[0], Vector3f(0.0f, 0.0f, 0.0f));
        for (size_t i = 1; i < count; ++i)
            m_ClothBounds.Encapsulate(buffers->vertices[i]);
    }
    SetTransformDirty();
    m_ClothBoundsDirty = false;
}

void ClothRenderer::SyncClothAndBounds()
{
    if (Tovak::Cloth* cloth = GetCloth())
    {
        cloth->SyncMeshBuffers();
        if (Tovak::ClothMeshBuffers* buffers = cloth->GetMeshBuffers())
            buffers->changed = false;
    }
    UpdateClothBounds();
}

void ClothRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    info.worldMatrix.SetIdentity();
    info.transformType = 1;
    info.invScale = 1.0f;
    if (m_ClothBoundsDirty)
        SyncClothAndBounds();
    info.worldAABB = m_ClothBounds;
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
    {
        info.localAABB = m_ClothBounds;
        return;
    }
    Matrix4x4f worldToLocal;
    transform->GetWorldToLocalMatrixNoScale(worldToLocal);
    info.localAABB = TransformAABB(m_ClothBounds, worldToLocal);
}

void ClothRenderer::UploadToVBO(std::uint32_t requested)
{
    Tovak::Cloth* cloth = GetCloth();
    Tovak::ClothMeshBuffers* buffers = cloth != nullptr ? cloth->GetMeshBuffers() : nullptr;
    if (buffers == nullptr || m_VBO == nullptr)
        return;
    const size_t vertexCount = buffers->vertexCount > 0 ? static_cast<size_t>(buffers->vertexCount) : 0;
    VertexBufferData data;
    data.channelFormats[kShaderChannelColor] = kChannelFormatColor;
    data.vertexCount = static_cast<int>(vertexCount);
    m_MissingChannels = 0;
    auto use = [&](int channel, const auto& buffer) {
        if ((requested & Bit(channel)) && !UseChannel(data, channel, buffer, vertexCount))
            m_MissingChannels |= Bit(channel);
    };
    use(kShaderChannelVertex, buffers->vertices);
    use(kShaderChannelNormal, buffers->normals);
    use(kShaderChannelTexCoord0, buffers->uv);
    use(kShaderChannelTexCoord1, buffers->uv1);
    use(kShaderChannelTangent, buffers->tangents);
    if (requested & Bit(kShaderChannelColor))
    {
        if (buffers->colors.size() != vertexCount)
            buffers->colors.resize(vertexCount, ColorRGBA32(255, 255, 255, 255));
        use(kShaderChannelColor, buffers->colors);
    }
    data.vertexSize = static_cast<std::uint32_t>(data.GetVertexSize());
    m_UploadedChannels = requested;
    m_VBO->UpdateVertexData(data);

    IndexBufferData indices;
    const size_t indexCount = std::min(buffers->indices.size(),
                                       static_cast<size_t>(buffers->indexCount > 0 ? buffers->indexCount : 0));
    indices.indices = indexCount > 0 ? buffers->indices.data() : nullptr;
    indices.count = static_cast<int>(indexCount);
    m_VBO->UpdateIndexData(indices);
}

void ClothRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    Tovak::Cloth* cloth = GetCloth();
    Tovak::ClothMeshBuffers* buffers = cloth != nullptr ? cloth->GetMeshBuffers() : nullptr;
    if (buffers == nullptr || m_VBO == nullptr)
        return;
    if (buffers->vertexCount <= 0 && !buffers->changed)
        return;
    const std::uint32_t requested = channels.GetSourceMap();
    const bool uploaded = (requested & ~m_UploadedChannels) == 0;
    if (!uploaded || buffers->changed || m_VBO->IsVertexBufferLost())
    {
        if (buffers->changed)
            SyncClothAndBounds();
        UploadToVBO(requested);
    }
    // Nothing is drawn from positions the buffer does not hold for every vertex.
    if (m_MissingChannels & Bit(kShaderChannelVertex))
        return;
    const size_t vertexCount = buffers->vertexCount > 0 ? static_cast<size_t>(buffers->vertexCount) : 0;
    if (vertexCount == 0 || buffers->vertices.size() < vertexCount)
        return;
    const std::uint32_t indexCount = static_cast<std::uint32_t>(
        std::min(buffers->indices.size(), static_cast<size_t>(buffers->indexCount > 0 ? buffers->indexCount : 0)));
    if (const MaterialPropertyBlock* block = GetCustomPropertiesPtr())
        GetGfxDevice().SetMaterialProperties(*block);
    m_VBO->DrawVBO(channels, 0, indexCount, kTriangleTopology, static_cast<int>(indexCount / 3), 0,
                   static_cast<std::uint32_t>(vertexCount), m_MissingChannels);
}

void RegisterClothRendererClass()
{
    RegisterClassAfterBase<ClothRenderer>(&RegisterRendererClass, false);
}

void RegisterClothRendererCallbacks()
{
    RegisterClassCallbacks(ClothRenderer::GetClassIDStatic(), &RegisterClothRendererClass, nullptr, nullptr);
}
