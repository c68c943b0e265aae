/*
 * Holds the scene's halo entries and draws them for the current camera as one triangle strip.
 * Components add, update and remove entries by handle, while the render manager calls
 * RenderRenderable. That call moves each centre into camera space, drops halos that are too near
 * or on masked layers, and writes the rest as flat-sided fans facing the camera. The material is
 * made on demand and shared by all entries.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kHaloMaterialHideFlags = 13;
constexpr std::uint32_t kHaloChannelMask = 13; // position, colour, first texture coordinate
// One leading centre, nine pairs of centre and rim point, and two closing centres: 1 + 18 + 2 =
// 21. WriteHalo must write exactly this many.
constexpr int kVerticesPerHalo = 21;
constexpr int kTrianglesPerHalo = 19;

struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
// The chunk is filled as a plain array of this struct, so its layout has to match the channel
// mask: 12 bytes of position, 4 of colour, 8 of texture coordinate.
static_assert(sizeof(HaloVertex) == 24);

// Offsets of the rim vertices in sizes, with their texture coordinates; the centre sits between
// each pair, and at both ends twice to join consecutive halos.
struct RimPoint
{
    float x, y, u, v;
};
// The ninth point repeats the first to close the loop, which gives eight visible wedges around the
// square.
constexpr RimPoint kRim[9] = {
    {-1.0f, 0.0f, 0.0f, 0.5f},  {-1.0f, -1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.5f, 0.0f},
    {1.0f, -1.0f, 1.0f, 0.0f},  {1.0f, 0.0f, 1.0f, 0.5f},   {1.0f, 1.0f, 1.0f, 1.0f},
    {0.0f, 1.0f, 0.5f, 1.0f},   {-1.0f, 1.0f, 0.0f, 1.0f},  {-1.0f, 0.0f, 0.0f, 0.5f},
};

HaloVertex* WriteHalo(HaloVertex* out, const Vector3f& p, float s, const ColorRGBA32& color)
{
    // Cameras look down negative z, so the centre is raised towards the viewer. With size 3 at z =
    // -3 it lies at about -2, still in front of the camera.
    const HaloVertex centre{Vector3f(p.x, p.y, p.z + 0.333f * s), color, Vector2f(0.5f, 0.5f)};
    *out++ = centre;
    for (const RimPoint& rim : kRim)
    {
        *out++ = centre;
        *out++ = HaloVertex{Vector3f(p.x + rim.x * s, p.y + rim.y * s, p.z), color, Vector2f(rim.u, rim.v)};
    }
    *out++ = centre;
    *out++ = centre;
    return out;
}
} // namespace

HaloManager::HaloManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

HaloManager::~HaloManager()
{
    // The render manager holds a plain pointer to this object, which must not outlive it.
    GetRenderManager().RemoveRenderable(this);
}

void HaloManager::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    RenderManager& renderManager = GetRenderManager();
    // Removing first leaves a single registration when AfterLoad runs again.
    renderManager.RemoveRenderable(this);
    renderManager.AddRenderable(kQueue, this);
    GetMaterial();
}

void HaloManager::SetMaterial(Tovak::Material* material)
{
    m_Material = material;
}

// A failed shader lookup is not remembered, so each later call tries again; a material that no
// longer resolves is likewise replaced.
Tovak::Material* HaloManager::GetMaterial()
{
    if (Tovak::Material* material = m_Material.Resolve())
        return material;
    Shader* shader = GetBuiltinResource<Shader>("Internal-Halo.shader");
    if (shader == nullptr)
        return nullptr;
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(shader, kHaloMaterialHideFlags);
    m_Material = material;
    return material;
}

int HaloManager::AddHalo()
{
    // Entries stay in ascending handle order, so one past the last is unique among live halos and
    // never 0. After handles 1, 2, 3, removing 3 makes the next halo 3 again, so an owner must
    // forget a handle once it is removed.
    const int handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    HaloEntry& entry = m_Halos.emplace_back();
    entry.handle = handle;
    return handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                             std::uint32_t layerMask)
{
    for (HaloEntry& entry : m_Halos)
        if (entry.handle == handle)
        {
            entry.position = position;
            entry.color = color;
            entry.size = size;
            entry.layerMask = layerMask;
            return;
        }
}

void HaloManager::RemoveHalo(int handle)
{
    const auto found = std::find_if(m_Halos.begin(), m_Halos.end(),
                                    [handle](const HaloEntry& entry) { return entry.handle == handle; });
    // An unknown handle, 0 included, changes nothing. Erasing keeps the order that AddHalo depends
    // on.
    if (found != m_Halos.end())
        m_Halos.erase(found);
}

void HaloManager::RenderRenderable(int /*queue*/)
{
    if (m_Halos.empty())
        return;
    Tovak::Material* material = GetMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (shader == nullptr || camera == nullptr || vbo == nullptr)
        return;
    // The limit counts entries before culling, so later ones stay undrawn even if earlier ones are
    // skipped. 3120 * 21 is 65520 vertices.
    const size_t n = std::min(m_Halos.size(), static_cast<size_t>(kMaxDrawnHalos));
    void* memory = nullptr;
    if (!vbo->GetChunk(kHaloChannelMask, static_cast<std::uint32_t>(n * kVerticesPerHalo), 0,
                       DynamicVBO::kDrawTriangleStrip, &memory, nullptr) ||
        memory == nullptr)
        return;

    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const std::uint32_t cullingMask = camera->GetCullingMask();
    HaloVertex* out = static_cast<HaloVertex*>(memory);
    std::uint32_t drawn = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const HaloEntry& entry = m_Halos[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
        const float s = entry.size;
        // Skips halos closer than one size or behind the camera: size 5 at z = -4 fails, since -4
        // is not below -5. The negated test also rejects a NaN depth.
        if (!(p.z <= -s) || (entry.layerMask & cullingMask) == 0)
            continue;
        // The fade factor runs from 0 to 255. For size 5 it is 255 at z = -10, 128 at -7.5 and 0
        // at -5.
        ColorRGBA32 color = entry.color;
        // Within two sizes of the camera the halo fades out towards one size.
        if (p.z > -2.0f * s)
            color = ScaleColorRGBA32(color, static_cast<int>(std::floor(p.z * -255.0f / s - 255.0f + 0.5f)));
        out = WriteHalo(out, p, s, color);
        ++drawn;
    }
    // The chunk was reserved for n halos; only the vertices really written are handed over.
    vbo->ReleaseChunk(drawn * kVerticesPerHalo, 0);

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The vertices are already in camera space, so the camera's view matrix must not be applied
    // again.
    device.SetViewMatrix(Matrix4x4f());
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, shader, 0))
        vbo->DrawChunk(*channels, static_cast<int>(drawn) * kTrianglesPerHalo);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

HaloManager* GetHaloManager()
{
    return static_cast<HaloManager*>(GetManagerFromContext(kHaloManager));
}

void RegisterHaloManagerClass()
{
    RegisterClassAfterBase<HaloManager>(&RegisterLevelGameManagerClass, false);
}

void RegisterHaloManagerCallbacks()
{
    RegisterClassCallbacks(HaloManager::GetClassIDStatic(), &RegisterHaloManagerClass, nullptr, nullptr);
}
