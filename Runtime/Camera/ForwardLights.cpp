/*
 * Decides how each visible object is lit in forward and vertex-lit rendering, and later sends that
 * choice to the device. CollectLightsForObject gathers the lights that touch an object, most
 * important first. CalculateForwardLights splits them into a main light, pixel lights, up to four
 * vertex lights and a spherical harmonics sum, while CalculateVertexLights just keeps the top
 * ones. Both pack the result into an output block and return its offset, using scratch memory that
 * they rewind before returning. The Setup functions read those results and write shader constants,
 * keywords and fixed-function lights.
 */
#include "Runtime/Camera/ForwardLights.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/MemoryBlock.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/BuiltinShaderParamWrites.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr int kMaxVertexLightsEver = 8;
constexpr int kMaxForwardVertexLights = 4;

// The weights add up to 1, so white of strength 1 counts as 1.
float Luminance(const ColorRGBAf& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

Transform* LightTransform(const Light& light)
{
    Tovak::GameObject* gameObject = const_cast<Light&>(light).GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// Towards the light: its Transform's direction of (0, 0, -1).
Vector3f TowardsLight(const Light& light)
{
    Transform* transform = LightTransform(light);
    return transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f))
                                : Vector3f(0.0f, 0.0f, -1.0f);
}

int MaxDeviceLights()
{
    return std::min(GetGraphicsCaps().maxLights, kMaxVertexLightsEver);
}

// The keyword's index is looked up once and reused for the life of the program.
int VertexLightKeyword()
{
    static const int index = GetShaderKeywordIndex("VERTEXLIGHT_ON");
    return index;
}

const ObjectLight* Records(const MemoryBlock& scratch, size_t offset)
{
    return scratch.At<ObjectLight>(offset);
}
} // namespace

// Appends one record per light to the end of scratch, sorts them by falling importance and returns
// their number. The caller must note the used size beforehand to find the records, and set it back
// when done with them.
int CollectLightsForObject(const LightManager& manager, const VisibleNode& node, unsigned layerMask,
                           bool skipAutomatic, MemoryBlock& scratch)
{
    const size_t start = scratch.GetUsedSize();
    const TransformInfo& info = node.transformInfo;
    int count = 0;
    for (const ActiveLight& active : manager.GetActiveLights())
    {
        const Light& light = *active.light;
        if (skipAutomatic && light.GetLightmappingForRender() == 1)
            continue;
        if ((light.GetCullingMask() & layerMask) == 0 || !light.IsValidToRender())
            continue;
        const int type = light.GetType();
        const Vector3f lightPosition = light.GetWorldPosition();
        if (type == kLightSpot)
        {
            // The cheap box test comes first, so the cone's matrices are built only for lights
            // that may reach the object.
            if (!IntersectAABBAABB(info.worldAABB, active.bounds))
                continue;
            const float range = light.GetRange();
            Matrix4x4f cone;
            // The near distance must stay above zero for a valid projection: a range of 50 gives
            // 0.0005, and anything below 10 uses 0.0001.
            cone.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), std::max(range * 0.00001f, 0.0001f), range);
            Matrix4x4f flip;
            // Lights shine along their positive z axis while the projection looks down negative z,
            // so z is mirrored in between.
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            // The matrix goes from object space to the cone's clip space, so the planes taken from
            // it are in object space. Testing the local box there is tighter than using the world
            // box of a rotated object.
            const Matrix4x4f m = cone * flip * light.GetWorldToLightMatrix() * info.worldMatrix;
            Plane planes[6];
            ExtractProjectionPlanes(m, planes);
            if (!IntersectAABBFrustumFull(info.localAABB, planes))
                continue;
        }
        else if (type == kLightPoint)
        {
            if (!IntersectAABBAABB(info.worldAABB, active.bounds))
                continue;
            // Brings the light into object space without inverting the matrix, which is exact for
            // uniform scale. With scale 2 and a light 6 units along the object's x axis, the dot
            // product is 12; times 0.5 squared this gives 3 local units. A range of 4 becomes 2.
            const Vector3f offset = lightPosition - info.worldMatrix.GetPosition();
            // The transposed rotation-scale part, then the scale removed twice.
            const Vector3f local(Dot(info.worldMatrix.GetAxisX(), offset), Dot(info.worldMatrix.GetAxisY(), offset),
                                 Dot(info.worldMatrix.GetAxisZ(), offset));
            const Vector3f p = local * (info.invScale * info.invScale);
            const float sphere[4] = {p.x, p.y, p.z, light.GetRange() * info.invScale};
            if (!IntersectAABBSphere(info.localAABB, sphere))
                continue;
        }
        // Directional lights have no falloff and gain a factor of 16 when they cast shadows.
        // Others are weakened by their attenuation at the centre of the object's world box.
        float importance = Luminance(light.GetColor()) * light.GetIntensity();
        if (type == kLightDirectional)
        {
            if (light.GetShadowType() != 0)
                importance *= 16.0f;
        }
        else
        {
            importance *= light.AttenuationAt(SqrMagnitude(info.worldAABB.m_Center - lightPosition));
        }
        // The offset of 1000 puts important lights ahead of automatic ones and unimportant ones
        // behind them, as long as the plain values stay far below 1000. CrossFadeFactor uses the
        // same number to recognise such a gap.
        if (light.GetRenderMode() == kLightRenderModeImportant)
            importance += 1000.0f;
        else if (light.GetRenderMode() == kLightRenderModeNotImportant)
            importance -= 1000.0f;
        // An unseen light is still recorded, with its flag, because only the pixel-light choice in
        // CalculateForwardLights looks at it.
        const ObjectLight record{active.light, importance, active.visible};
        scratch.Append(&record, sizeof(record));
        ++count;
    }
    ObjectLight* records = scratch.At<ObjectLight>(start);
    std::sort(records, records + count,
              [](const ObjectLight& a, const ObjectLight& b) { return a.importance > b.importance; });
    return count;
}

// Tells how strongly light i should show when it is the last one in its group, so that it has
// faded out by the time the next light overtakes it. Needs a neighbour on both sides; otherwise,
// as with an index of -1, it returns false and leaves outFade alone.
bool CrossFadeFactor(const float* importances, int count, int i, float& outFade)
{
    if (i <= 0 || i >= count - 1)
        return false;
    // A gap of 1000 or more means the neighbours differ by render mode, so importance alone will
    // not make them swap.
    const float d = importances[i - 1] - importances[i + 1];
    if (d >= 1000.0f)
        return false;
    // Importances 5, 4, 2 with i = 1 give 2 / 3.001, about 0.67. When light i equals the next one
    // the result is 0, and when it equals the previous one nearly 1. The small addend prevents a
    // division by zero when all three are equal.
    outFade = std::clamp((importances[i] - importances[i + 1]) / (d + 0.001f), 0.0f, 1.0f);
    return true;
}

namespace
{
bool CrossFadeOfRecords(const ObjectLight* records, int count, int i, float& outFade)
{
    // Checked before the neighbours are read; the copy then always passes three values with the
    // middle one as index 1.
    if (i <= 0 || i >= count - 1)
        return false;
    const float importances[3] = {records[i - 1].importance, records[i].importance, records[i + 1].importance};
    return CrossFadeFactor(importances, 3, 1, outFade);
}
} // namespace

// Adds one light to nine spherical harmonics coefficients per colour channel, stored as
// coefficient * 3 + channel. The whole object is treated as lit from a single direction, so a
// nearby light loses its variation across the surface.
void AddLightToSH(const VisibleNode& node, const Light& light, float sh[27], float weight)
{
    const TransformInfo& info = node.transformInfo;
    Vector3f v;
    float intensity = light.GetIntensity();
    if (light.GetType() == kLightDirectional)
    {
        v = TowardsLight(light);
    }
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - info.worldAABB.m_Center;
        v = NormalizeVector3OrFallback(toLight);
        // Dividing by the inverse scale gives the world-size half extents, and s2 is their squared
        // length, the object's squared radius.
        const Vector3f worldExtent = info.localAABB.m_Extent / info.invScale;
        const float s2 = SqrMagnitude(worldExtent);
        const float range2 = light.GetRange() * light.GetRange();
        // A light that reaches less far than the object's radius can light only part of it. With
        // radius 2 and range 1, the intensity drops to a quarter.
        if (range2 < s2)
            intensity *= range2 / s2;
        // The distance is never taken as less than the radius, so a light near or inside the
        // object's centre does not flare up.
        intensity *= light.AttenuationAt(std::max(SqrMagnitude(toLight), s2));
    }
    const ColorRGBAf c = ConvertColorToActiveSpace(light.GetColor());
    const float x = v.x, y = v.y, z = v.z;
    // The order and signs of these terms must agree with SetSHConstants, which multiplies the
    // negative ones by negative factors again.
    const float basis[9] = {
        0.2820948f,          -0.48860252f * y,    0.48860252f * z,
        -0.48860252f * x,    1.0925485f * x * y,  -1.0925485f * y * z,
        0.9461747f * (z * z - 1.0f / 3.0f), -1.0925485f * x * z, 0.54627424f * (x * x - y * y),
    };
    const float scale = intensity * 2.0f * weight * 2.956793f;
    for (int k = 0; k < 9; ++k)
    {
        sh[k * 3 + 0] += basis[k] * c.r * scale;
        sh[k * 3 + 1] += basis[k] * c.g * scale;
        sh[k * 3 + 2] += basis[k] * c.b * scale;
    }
}

// Repacks the coefficients so that a shader can evaluate them from a normal. The SHA vectors hold
// the x, y, z and constant terms of one channel, the SHB vectors its xy, yz, zz and xz terms, and
// SHC the last coefficient of all three channels. Coefficient 6 appears twice because its basis is
// z * z - 1/3: the square goes to SHB, and the constant third is subtracted in SHA's w.
void SetSHConstants(const float sh[27])
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    static const char* const kSHA[3] = {"tovak_SHAr", "tovak_SHAg", "tovak_SHAb"};
    static const char* const kSHB[3] = {"tovak_SHBr", "tovak_SHBg", "tovak_SHBb"};
    for (int ch = 0; ch < 3; ++ch)
    {
        const auto L = [&](int k) { return sh[k * 3 + ch]; };
        SetBuiltinVector(values, kSHA[ch],
                         Vector4f(-0.32573497f * L(3), -0.32573497f * L(1), 0.32573497f * L(2),
                                  0.28209478f * L(0) - 0.07884789f * L(6)));
        SetBuiltinVector(values, kSHB[ch],
                         Vector4f(0.2731371f * L(4), -0.2731371f * L(5), 0.23654369f * L(6), -0.2731371f * L(7)));
    }
    SetBuiltinVector(values, "tovak_SHC",
                     Vector4f(0.13656855f * sh[24], 0.13656855f * sh[25], 0.13656855f * sh[26], 1.0f));
}

// Writes a header, then the pixel light pointers, then the vertex light pointers, and returns the
// header's offset in output. Lights are handed out in order of importance, after which the lights
// at the pixel and vertex limits get fade factors, so that a change of rank does not show as a
// jump.
size_t CalculateForwardLights(const LightManager& manager, const VisibleNode& node, bool lightmapped,
                              bool dualLightmaps, bool vertexFallback, int pixelLightCount, bool noPixelLights,
                              const ColorRGBAf& ambient, MemoryBlock& output, MemoryBlock& scratch)
{
    const size_t scratchStart = scratch.GetUsedSize();
    // Without lights the layer decides nothing, and reading it costs the frame a trip to each
    // renderer's game object.
    const bool anyLight = !manager.GetActiveLights().empty() || manager.GetMainLight() != nullptr;
    const unsigned layerMask = anyLight ? 1u << static_cast<unsigned>(node.renderer->GetLayer()) : 0u;
    // Probes light renderer components that ask for them, once the current set has cells.
    LightProbes* probes = GetCurrentLightProbes();
    Renderer* probeRenderer = nullptr;
    if (probes != nullptr && probes->GetTetrahedraCount() > 0 && node.renderer->GetRendererType() != kRendererIntermediate)
        probeRenderer = dynamic_cast<Renderer*>(node.renderer);
    const bool useProbes = probeRenderer != nullptr && probeRenderer->GetUseLightProbes();
    // Lights with lightmapping value 1 are left to the probes here; with dual lightmaps they stay
    // in the list.
    const bool probesReplaceAutomatic = useProbes && !dualLightmaps;
    const int n = CollectLightsForObject(manager, node, layerMask, lightmapped || probesReplaceAutomatic, scratch);

    ForwardLightsBlock header{};
    header.mainLight = nullptr;
    header.fadeLastPixel = 1.0f;
    header.fadeLastVertex = 1.0f;

    // Pixel lights can number up to n; they wait in scratch after the records.
    const size_t pixelOffset = scratch.Append(sizeof(const Light*) * static_cast<size_t>(n));
    // The extra element gives room to shift four lights back by one when the cross-faded light is
    // put in front.
    const Light* vertexLights[kMaxForwardVertexLights + 1] = {};
    // Taken after the last append to scratch, so the pointer holds even if growing the block moves
    // its storage.
    const ObjectLight* records = Records(scratch, scratchStart);

    if (vertexFallback)
    {
        // Here the count may go up to the device limit, at most 8, instead of 4. The pixel count
        // is 0, so the vertex pointers follow the header directly.
        header.vertexCount = std::min(n, MaxDeviceLights());
        const size_t offset = output.Append(&header, sizeof(header));
        for (int i = 0; i < header.vertexCount; ++i)
            output.Append(&records[i].light, sizeof(const Light*));
        scratch.SetUsedSize(scratchStart);
        return offset;
    }

    // The manager's choice holds for this object only if the layers match, it has no cookie, and
    // the probes do not already stand in for it. Otherwise the loop below may pick another
    // directional light.
    if (Light* main = manager.GetMainLight())
        if ((main->GetCullingMask() & layerMask) != 0 && main->GetCookie() == nullptr &&
            !(probesReplaceAutomatic && main->GetLightmappingForRender() == 1))
            header.mainLight = main;
    // The factor cancels the one SetSHConstants applies to coefficient 0: ambient 0.2 is stored as
    // about 0.709, and 0.709 * 0.28209478 gives 0.2 again. Reading the channels by index relies on
    // r, g and b being adjacent.
    for (int ch = 0; ch < 3; ++ch)
        header.sh[ch] = (&ambient.r)[ch] * 3.5449078f;

    const Light** pixelLights = scratch.At<const Light*>(pixelOffset);
    // Stays -1 unless an automatic light takes the last pixel slot; the cross-fade is then
    // skipped.
    int cutoff = -1;
    for (int j = 0; j < n; ++j)
    {
        const ObjectLight& record = records[j];
        const Light& light = *record.light;
        const int mode = light.GetRenderMode();
        // On a lightmapped object, a light with lightmapping value 0 does not end as main light
        // only: it goes through the pixel-light choice below, even if the manager named it the
        // main light.
        const bool realtimeOnLightmapped = lightmapped && light.GetLightmappingForRender() == 0;
        if (&light == header.mainLight && !realtimeOnLightmapped)
            continue;
        bool toVertex = false;
        // Records are sorted, so the first directional light that qualifies is also the most
        // important one.
        if (header.mainLight == nullptr && light.GetType() == kLightDirectional)
        {
            if (mode == kLightRenderModeNotImportant)
                toVertex = true;
            else if (light.GetCookie() == nullptr && !realtimeOnLightmapped)
            {
                header.mainLight = &light;
                continue;
            }
        }
        if (!toVertex)
        {
            // Important lights ignore the limit but still use it up. With a limit of 2 and three
            // important lights, all three become pixel lights and no automatic light does.
            if (mode == kLightRenderModeImportant ||
                (mode != kLightRenderModeNotImportant && header.pixelCount < pixelLightCount))
            {
                if (noPixelLights)
                    toVertex = true;
                else if (!record.visible)
                    continue;
                else
                {
                    pixelLights[header.pixelCount++] = &light;
                    // Only an automatic light can be the cutoff, since an important one keeps its
                    // place whatever its rank.
                    if (mode != kLightRenderModeImportant && header.pixelCount == pixelLightCount)
                        cutoff = j;
                    continue;
                }
            }
            else
                toVertex = true;
        }
        // Lightmapped objects take no vertex or harmonics lights, so what did not become a pixel
        // light ends here.
        if (lightmapped)
            continue;
        if (light.GetType() == kLightDirectional || header.vertexCount == kMaxForwardVertexLights)
            AddLightToSH(node, light, header.sh, 1.0f);
        else
            vertexLights[header.vertexCount++] = &light;
    }

    // Remembered before the cross-fade inserts a light, because the index computed for the vertex
    // fade must not count it.
    const int vertexCountBefore = header.vertexCount;
    bool dropped = false;
    float fade = 1.0f;
    // The last pixel light is drawn at strength fade, and the rest of it goes to the cheaper path.
    // With fade 0.67, a directional light adds 0.33 to the harmonics; another kind moves to the
    // front of the vertex lights, where SetupForwardBaseLights gives it the same 0.33.
    if (CrossFadeOfRecords(records, n, cutoff, fade))
    {
        header.fadeLastPixel = fade;
        if (!lightmapped)
        {
            const Light& cut = *records[cutoff].light;
            if (cut.GetType() == kLightDirectional)
                AddLightToSH(node, cut, header.sh, 1.0f - fade);
            else
            {
                std::copy_backward(vertexLights, vertexLights + header.vertexCount,
                                   vertexLights + header.vertexCount + 1);
                vertexLights[0] = &cut;
                // With four vertex lights already present, the insertion pushes the least
                // important one out of the list.
                if (++header.vertexCount > kMaxForwardVertexLights)
                {
                    header.vertexCount = kMaxForwardVertexLights;
                    dropped = true;
                }
            }
        }
    }
    if (header.vertexCount > 0)
    {
        // Counts the records as pixel lights first and vertex lights after them: 2 and 3 give
        // index 4, the last vertex light. If one was pushed out, the light before it is now the
        // last.
        const int k = header.pixelCount + vertexCountBefore - 1 - (dropped ? 1 : 0);
        float vertexFade = 1.0f;
        if (CrossFadeOfRecords(records, n, k, vertexFade))
            header.fadeLastVertex = vertexFade;
    }

    if (useProbes)
    {
        float interpolated[LightProbeCoefficients::kCount];
        int cell = -1;
        Vector4f weights;
        // The probe is sampled for the object's world box, and the result is added on top of the
        // ambient and any lights already summed.
        probes->GetInterpolatedLightProbe(probeRenderer->GetLightProbePosition(&node.transformInfo.worldAABB),
                                          probeRenderer, interpolated, cell, weights);
        for (int k = 0; k < LightProbeCoefficients::kCount; ++k)
            header.sh[k] += interpolated[k];
    }

    // SetupForwardBaseLights finds the vertex lights through the block, so the order header, pixel
    // lights, vertex lights must stay.
    const size_t offset = output.Append(&header, sizeof(header));
    output.Append(scratch.At<const Light*>(pixelOffset), sizeof(const Light*) * static_cast<size_t>(header.pixelCount));
    output.Append(vertexLights, sizeof(const Light*) * static_cast<size_t>(header.vertexCount));
    scratch.SetUsedSize(scratchStart);
    return offset;
}

// Writes a 32-bit count followed by that many light pointers. As the records are sorted, the
// device limit cuts off the least important lights.
size_t CalculateVertexLights(const LightManager& manager, const VisibleNode& node, bool lightmapped,
                             MemoryBlock& output, MemoryBlock& scratch)
{
    const size_t scratchStart = scratch.GetUsedSize();
    const unsigned layerMask = 1u << static_cast<unsigned>(node.renderer->GetLayer());
    const int n = std::min(CollectLightsForObject(manager, node, layerMask, lightmapped, scratch), MaxDeviceLights());
    const std::int32_t count = n;
    const size_t offset = output.Append(&count, sizeof(count));
    for (int i = 0; i < n; ++i)
        output.Append(&Records(scratch, scratchStart)[i].light, sizeof(const Light*));
    scratch.SetUsedSize(scratchStart);
    return offset;
}

void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    SetSHConstants(block.sh);
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The shader takes four lights at once, so positions are stored by axis: one vector with every
    // x, one with every y, one with every z.
    float x[4] = {}, y[4] = {}, z[4] = {}, atten[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Vector4f colors[4];
    const Light* const* vertexLights = block.GetVertexLights();
    // A block made for the vertex fallback can hold more than the four lights that fit here.
    const int count = std::min(block.vertexCount, kMaxForwardVertexLights);
    for (int j = 0; j < count; ++j)
    {
        const Light& light = *vertexLights[j];
        float fade = 1.0f;
        // Where CalculateForwardLights moved the cut light to slot 0, this is the share its pixel
        // pass leaves over. Testing slot 0 first matters when it is also the last slot.
        if (j == 0 && block.fadeLastPixel != 1.0f)
            fade = 1.0f - block.fadeLastPixel;
        else if (j == count - 1)
            fade = block.fadeLastVertex;
        const ColorRGBAf c = ConvertColorToActiveSpace(light.GetColor()) * (light.GetIntensity() * 2.0f * fade);
        colors[j] = Vector4f(c.r, c.g, c.b, c.a);
        const Vector3f& p = light.GetWorldPosition();
        x[j] = p.x;
        y[j] = p.y;
        z[j] = p.z;
        atten[j] = light.GetQuadAttenuation();
    }
    if (count > 0)
    {
        SetBuiltinVector(values, "tovak_4LightPosX0", Vector4f(x[0], x[1], x[2], x[3]));
        SetBuiltinVector(values, "tovak_4LightPosY0", Vector4f(y[0], y[1], y[2], y[3]));
        SetBuiltinVector(values, "tovak_4LightPosZ0", Vector4f(z[0], z[1], z[2], z[3]));
        SetBuiltinVector(values, "tovak_4LightAtten0", Vector4f(atten[0], atten[1], atten[2], atten[3]));
        static const char* const kColors[4] = {"tovak_LightColor0", "tovak_LightColor1", "tovak_LightColor2",
                                               "tovak_LightColor3"};
        for (int j = 0; j < 4; ++j)
            SetBuiltinVector(values, kColors[j], colors[j]);
        GlobalShaderKeywords.Enable(VertexLightKeyword());
    }
    else
    {
        // Keywords are global and persist between objects, so the one left on by an earlier object
        // has to be turned off.
        GlobalShaderKeywords.Disable(VertexLightKeyword());
    }
    if (block.mainLight == nullptr)
    {
        // Black stops the previous object's main light from showing; the direction can stay as it
        // is.
        SetBuiltinVector(values, "_LightColor0", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    Light& main = const_cast<Light&>(*block.mainLight);
    const Vector3f direction = TowardsLight(main);
    // A w of 0 marks a direction; SetupForwardAddLight uses 1 for a position.
    SetBuiltinVector(values, "_WorldSpaceLightPos0", Vector4f(direction.x, direction.y, direction.z, 0.0f));
    Matrix4x4f lightMatrix;
    main.ComputeLightMatrix(main.GetWorldToLightMatrix(), lightMatrix);
    main.SetLightKeyword();
    main.SetLightColorAndTexture(1.0f);
}

// Sets up one additional light at strength fade, where 1 is full strength.
void SetupForwardAddLight(Light& light, float fade)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    if (light.GetType() == kLightDirectional)
    {
        const Vector3f direction = TowardsLight(light);
        SetBuiltinVector(values, "_WorldSpaceLightPos0", Vector4f(direction.x, direction.y, direction.z, 0.0f));
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        SetBuiltinVector(values, "_WorldSpaceLightPos0", Vector4f(p.x, p.y, p.z, 1.0f));
    }
    Matrix4x4f lightMatrix;
    light.ComputeLightMatrix(light.GetWorldToLightMatrix(), lightMatrix);
    light.SetLightKeyword();
    light.SetLightColorAndTexture(fade);
}

// The pointers must not be null here, unlike in SetupVertexLightsWithAmbient.
void SetupVertexLights(int count, Light* const* lights)
{
    const int n = std::min(count, GetGraphicsCaps().maxLights);
    for (int i = 0; i < n; ++i)
        lights[i]->SetupVertexLight(i);
    // Device lights keep their state between draws, so the slots from n on are switched off.
    GetGfxDevice().DisableLights(n);
}

void SetupVertexLightsWithAmbient(Light* const* lights, int count)
{
    GfxDevice& device = GetGfxDevice();
    RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient =
        ConvertColorToActiveSpace(settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 0));
    // Only the colour is halved: 0.4 becomes 0.2, while alpha passes unchanged. Without render
    // settings the ambient is zero.
    const float halved[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a};
    device.SetAmbient(halved);
    const int maxLights = GetGraphicsCaps().maxLights;
    int n = 0;
    // Null entries are skipped without using up a slot, so lights A, null, B fill device slots 0
    // and 1.
    for (int i = 0; i < count && n < maxLights; ++i)
        if (lights[i] != nullptr)
            lights[i]->SetupVertexLight(n++);
    device.DisableLights(n);
}
