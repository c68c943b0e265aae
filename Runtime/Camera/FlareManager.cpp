/*
 * Keeps the registered flare sources, fades each one per camera as it comes into view or is
 * hidden, and draws those still showing. Sources hold a slot index from AddFlare and push their
 * state through UpdateFlare; cameras join with AddCamera, which gives them a fade list parallel to
 * the slots. RenderFlares ties this together for the current camera: it first updates the fades,
 * then hands each source with a fade above zero to its Flare with a camera-space position. A
 * camera without a fade list draws nothing.
 */
#include "Runtime/Camera/FlareManager.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

namespace
{
constexpr int kFlareMaterialHideFlags = 13;
constexpr float kDirectionalRayLength = 10000.0f;

// Tests the range only, not whether the slot is in use. A source must drop its index after
// RemoveFlare, because the next AddFlare may give the same slot to another source.
bool IsSlot(const std::vector<FlareEntry>& flares, int index)
{
    return index >= 0 && static_cast<size_t>(index) < flares.size();
}

// A ray from the camera towards the source; true when a collider outside the ignored layers
// lies on it. Without a physics manager nothing occludes.
bool IsOccluded(const Vector3f& origin, const FlareEntry& entry)
{
    GameManager* physics = GetManagerFromContext(kPhysicsManager);
    if (physics == nullptr)
        return false;
    Vector3f direction;
    float distance;
    if (entry.directional)
    {
        // A directional entry stores its forward direction in position, so the way to the source
        // is the negative of it.
        direction = NormalizeVector3OrFallback(-entry.position);
        distance = kDirectionalRayLength;
    }
    else
    {
        const Vector3f toSource = entry.position - origin;
        distance = Magnitude(toSource);
        // A camera exactly at the source has nothing in between, and the division below would be
        // by zero.
        if (distance <= 0.0f)
            return false;
        direction = toSource / distance;
    }
    return physics->RaycastAny(Ray(origin, direction), distance, ~entry.ignoreLayers);
}
} // namespace

// Takes the lowest free slot or appends one. Each camera's fade list changes in the same step, so
// the lists stay as long as m_Flares and a reused slot starts from 0 instead of its former owner's
// fade. The other fields of a reused slot keep their old values until UpdateFlare.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        m_Flares[i].used = true;
        for (auto& [camera, fades] : m_Fades)
            fades[i] = 0.0f;
        return static_cast<int>(i);
    }
    m_Flares.push_back(FlareEntry());
    for (auto& [camera, fades] : m_Fades)
        fades.push_back(0.0f);
    return static_cast<int>(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int index, int flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, std::uint32_t layerMask, std::uint32_t ignoreLayers)
{
    if (!IsSlot(m_Flares, index))
        return;
    FlareEntry& entry = m_Flares[static_cast<size_t>(index)];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::RemoveFlare(int index)
{
    // The slot stays in the vector, so the indices held by other sources remain right.
    if (IsSlot(m_Flares, index))
        m_Flares[static_cast<size_t>(index)].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Adding a camera again sets its fades back to 0, so its flares fade in anew.
    m_Fades[&camera].assign(m_Flares.size(), 0.0f);
}

// The map is keyed by address, so a camera has to be removed before it is destroyed.
void FlareManager::RemoveCamera(Camera& camera)
{
    m_Fades.erase(&camera);
}

const std::vector<float>* FlareManager::GetFades(const Camera& camera) const
{
    const auto found = m_Fades.find(&camera);
    return found != m_Fades.end() ? &found->second : nullptr;
}

void FlareManager::UpdateVisibility(Camera& camera)
{
    const auto found = m_Fades.find(&camera);
    if (found == m_Fades.end())
        return;
    std::vector<float>& fades = found->second;
    // Outside play mode, a step of 3 reaches either end in one call. In play, a delta time of 0.02
    // gives a step of 0.06: fading in takes about a third of a second, fading out twice as long.
    // Without a time manager the step is 0 and fades stand still.
    float step = 3.0f;
    if (IsWorldPlaying())
    {
        const TimeManager* time = GetTimeManagerPtr();
        step = 3.0f * (time != nullptr ? time->GetDeltaTime() : 0.0f);
    }
    const Vector3f cameraPosition = camera.GetPosition();
    const size_t count = std::min(fades.size(), m_Flares.size());
    for (size_t i = 0; i < count; ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        // Skipped slots keep their fade as it is. The default masks cancel each other out, so a
        // new slot stays at 0 until UpdateFlare sets others.
        if (!entry.used || (entry.layerMask & ~entry.ignoreLayers) == 0)
            continue;
        float target = 1.0f;
        Vector3f p;
        if (entry.directional)
            p = camera.WorldToViewportPoint(cameraPosition + entry.position);
        else
        {
            p = camera.WorldToViewportPoint(entry.position);
            // Only positional sources can lie beyond the far plane. The negated comparison also
            // hides a source whose depth is not a number; the viewport test below does the same.
            if (!(p.z < camera.GetFar()))
                target = 0.0f;
        }
        if (!(p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f))
            target = 0.0f;
        // The raycast comes last, so sources already out of view do not pay for one.
        if (target > 0.0f && IsOccluded(cameraPosition, entry))
            target = 0.0f;
        float& fade = fades[i];
        if (target > fade)
            fade = std::min(fade + step, 1.0f);
        else if (target < fade)
            fade = std::max(fade - step * 0.5f, 0.0f);
    }
}

void FlareManager::SetMaterial(Tovak::Material* material)
{
    m_Material = material;
}

// The material is resolved on each call, so one that has since been destroyed is replaced by a new
// one here.
Tovak::Material* FlareManager::GetMaterial()
{
    if (Tovak::Material* material = m_Material.Resolve())
        return material;
    Shader* shader = GetBuiltinResource<Shader>("Internal-Flare.shader");
    if (shader == nullptr)
        return nullptr;
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(shader, kFlareMaterialHideFlags);
    m_Material = material;
    return material;
}

void FlareManager::RenderFlares()
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    Tovak::Material* material = GetMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (camera == nullptr || shader == nullptr)
        return;
    // A directional source has no position, so it is drawn at twice the near distance along its
    // direction, in front of the near plane's cut. With near at 0.3, a unit direction is placed
    // 0.6 away.
    const float d = 2.0f * camera->GetNear();
    UpdateVisibility(*camera);
    const std::vector<float>* fades = GetFades(*camera);
    if (fades == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    // Flare::Render writes vertices already in camera space, so the camera's view must not be
    // applied a second time. Both matrices are put back after the loop for whatever is drawn next.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetViewMatrix(Matrix4x4f());

    // Looked up per call, not kept: the name table can be rebuilt (as between test cases), and a
    // kept ID would then bind the texture to some other name.
    FastPropertyName flareTextureName;
    flareTextureName.Init("_FlareTexture");
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const Texture* lastTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    const size_t count = std::min(fades->size(), m_Flares.size());
    for (size_t i = 0; i < count; ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        const float fade = (*fades)[i];
        Flare* flare = entry.used && fade > 0.0f ? PPtrToObject<Flare>(entry.flare) : nullptr;
        if (flare == nullptr)
            continue;
        // A direction is only rotated, without the camera's translation; a position needs the full
        // transform.
        const Vector3f c = entry.directional ? worldToCamera.MultiplyVector3(-entry.position * d)
                                             : worldToCamera.MultiplyPoint3(entry.position);
        Texture* texture = flare->GetTexture();
        if (texture == nullptr)
            continue;
        // Passes are set up only when the texture changes, so textures A, A, B, A cost three
        // set-ups. The texture is bound before the pass is applied. If the pass yields no
        // channels, flares with that texture are skipped.
        if (texture != lastTexture)
        {
            if (ShaderLang::GlobalShaderProperties != nullptr)
                ShaderLang::GlobalShaderProperties->SetTexture(flareTextureName, texture);
            channels = material->SetPassWithShader(0, shader, 0);
            lastTexture = texture;
        }
        if (channels != nullptr)
            flare->Render(c, fade * entry.brightness, entry.color, *channels);
    }

    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

FlareManager& GetFlareManager()
{
    static FlareManager manager;
    return manager;
}
