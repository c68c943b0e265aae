/*
 * Draws the simulated mesh of a cloth through a streamed vertex buffer. Render compares the
 * channels a shader asks for with those last uploaded; when some are new, the buffer was lost or
 * the cloth has results waiting, it uploads again before drawing. Waiting results are first pulled
 * in by SyncClothAndBounds, which also recomputes the world-space box that UpdateTransformInfo
 * hands to the renderer base. AfterLoad creates the buffer, and without it nothing is uploaded or
 * drawn. The two visibility callbacks take and release at most one pause on the cloth, remembered
 * by instance ID.
 */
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

#include <algorithm>

namespace
{
// The requested, uploaded and missing masks all use this numbering: channel 3 is the value 8.
constexpr std::uint32_t Bit(int channel)
{
    return 1u << channel;
}

constexpr int kTriangleTopology = 0;

// A channel of the cloth's buffers, used when it holds an entry for every vertex drawn.
template <class T>
bool UseChannel(VertexBufferData& data, int channel, const std::vector<T>& buffer, size_t vertexCount)
{
    // A shorter buffer would be read past its end, so it counts as missing; a longer one is fine,
    // as just the first vertexCount entries are used.
    if (buffer.size() < vertexCount || vertexCount == 0)
        return false;
    // Only the pointer is kept, so the vector must not be resized or destroyed before the upload.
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
    // The device is asked for through the pointer form because it may already be gone when the
    // renderer is destroyed.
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
    // Loading can happen more than once, and an existing buffer is kept rather than replaced.
    if (m_VBO == nullptr)
        if (GfxDevice* device = GetGfxDevicePtr())
        {
            m_VBO = device->CreateVBO();
            if (m_VBO != nullptr)
                m_VBO->SetVertexStreamMode(1);
        }
    // With no channel marked as uploaded, the next Render that requests one fills the buffer
    // again.
    m_UploadedChannels = 0;
    m_MissingChannels = 0;
}

Tovak::Cloth* ClothRenderer::GetCloth()
{
    Tovak::GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Tovak::Cloth>() : nullptr;
}

void ClothRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    // The second test keeps a repeated call from taking another pause, since becoming visible
    // releases just one.
    if (!m_PauseWhenNotVisible || m_PausedByVisibility)
        return;
    if (Tovak::Cloth* cloth = GetCloth())
    {
        // Set only once a cloth is found: a renderer without one has no pause to give back.
        m_PausedByVisibility = true;
        m_PausedClothID = cloth->GetInstanceID();
        cloth->AdjustActiveCount(true);
    }
}

Tovak::Cloth* ClothRenderer::PausedCloth() const
{
    // The cast turns an ID that now leads to an object of another type into null, as well as a
    // null result.
    return dynamic_cast<Tovak::Cloth*>(InstanceIdToObject(m_PausedClothID));
}

void ClothRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    // The test is on the pause held, not on m_PauseWhenNotVisible, so switching that option off
    // while hidden still lets the cloth resume.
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
    m_ClothBounds = AABB::zero;
    if (cloth != nullptr)
    {
        const std::vector<Vector3f>& vertices = *cloth->m_ActiveVertices;
        const size_t count = std::min(vertices.size(), static_cast<size_t>(cloth->m_NumRenderVertices));
        if (count > 0)
        {
            // The box starts as a point at the first vertex. Growing it from the zero box would
            // pull in the origin: vertices at x 5 and 7 must give 5 to 7, not 0 to 7.
            m_ClothBounds = AABB(vertices[0], Vector3f(0.0f, 0.0f, 0.0f));
            for (size_t i = 1; i < count; ++i)
                m_ClothBounds.Encapsulate(vertices[i]);
        }
    }
    SetTransformDirty();
    m_ClothBoundsDirty = false;
}

void ClothRenderer::SyncClothAndBounds()
{
    if (Tovak::Cloth* cloth = GetCloth())
    {
        cloth->SyncMeshBuffers();
        // The kit's vertex counter doubles as the cloth's results-waiting flag.
        cloth->m_NumKitVertices = 0;
    }
    // The bounds read the cloth's active vertices, so they have to come after the buffers are
    // synced.
    UpdateClothBounds();
}

void ClothRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    // The vertices are in world space already; the object's own matrix would move them a second
    // time.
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
    if (cloth == nullptr || m_VBO == nullptr)
        return;
    const size_t vertexCount = cloth->m_NumRenderVertices;
    VertexBufferData data;
    data.channelFormats[kShaderChannelColor] = kChannelFormatColor;
    data.vertexCount = static_cast<int>(vertexCount);
    m_MissingChannels = 0;
    auto use = [&](int channel, const auto& buffer) {
        // A channel nobody requested is neither bound nor reported as missing.
        if ((requested & Bit(channel)) && !UseChannel(data, channel, buffer, vertexCount))
            m_MissingChannels |= Bit(channel);
    };
    use(kShaderChannelVertex, *cloth->m_ActiveVertices);
    use(kShaderChannelNormal, *cloth->m_ActiveNormals);
    use(kShaderChannelTexCoord0, cloth->m_UV);
    use(kShaderChannelTexCoord1, cloth->m_UV2);
    use(kShaderChannelTangent, cloth->m_Tangents);
    if (requested & Bit(kShaderChannelColor))
    {
        // Sized like the positions, tearing room included: torn vertices copy their parents'.
        const size_t size = std::max(cloth->m_ActiveVertices->size(), vertexCount);
        // Resizing comes before the pointer is taken below, keeps colours already present and
        // makes the added ones opaque white.
        if (cloth->m_Colors.size() != size)
            cloth->m_Colors.resize(size, ColorRGBA32(255, 255, 255, 255));
        use(kShaderChannelColor, cloth->m_Colors);
    }
    data.vertexSize = static_cast<std::uint32_t>(data.GetVertexSize());
    // The whole request is recorded, missing channels included. Otherwise a cloth without tangents
    // would fail the test in Render and be uploaded again for each draw that asks for them.
    m_UploadedChannels = requested;
    m_VBO->UpdateVertexData(data);

    IndexBufferData indices;
    const std::vector<std::uint16_t>& list = *cloth->m_ActiveIndices;
    const size_t indexCount = std::min(list.size(), static_cast<size_t>(cloth->m_NumRenderIndices));
    indices.indices = indexCount > 0 ? list.data() : nullptr;
    indices.count = static_cast<int>(indexCount);
    m_VBO->UpdateIndexData(indices);
}

void ClothRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    Tovak::Cloth* cloth = GetCloth();
    if (cloth == nullptr || m_VBO == nullptr)
        return;
    // Read before the sync below, which resets the counter.
    const bool changed = cloth->m_NumKitVertices != 0;
    if (cloth->m_NumRenderVertices == 0 && !changed)
        return;
    const std::uint32_t requested = channels.GetSourceMap();
    // True when the request is a subset of the last upload: with 1011 uploaded, 0011 passes while
    // 0100 forces a new upload.
    const bool uploaded = (requested & ~m_UploadedChannels) == 0;
    if (!uploaded || changed || m_VBO->IsVertexBufferLost())
    {
        if (changed)
            SyncClothAndBounds();
        UploadToVBO(requested);
    }
    // Nothing is drawn from positions the buffer does not hold for every vertex.
    if (m_MissingChannels & Bit(kShaderChannelVertex))
        return;
    // Read again here because the sync may have changed the counts.
    const size_t vertexCount = cloth->m_NumRenderVertices;
    if (vertexCount == 0 || cloth->m_ActiveVertices->size() < vertexCount)
        return;
    const std::uint32_t indexCount = static_cast<std::uint32_t>(
        std::min(cloth->m_ActiveIndices->size(), static_cast<size_t>(cloth->m_NumRenderIndices)));
    if (const MaterialPropertyBlock* block = GetCustomPropertiesPtr())
        GetGfxDevice().SetMaterialProperties(*block);
    // Three indices make a triangle, so 36 indices are passed as 12 primitives.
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
