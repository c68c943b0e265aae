/*
 * Implements the state that drawables share: cached transform data, the lightmap index and the
 * per-renderer property overrides, along with the per-object LOD fade set-up. Transform data is
 * refreshed on demand, when a dirty flag is found set.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "External/shaderlang/Library/intshader.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
int s_LODFadeKeyword = -1;
} // namespace

BaseRenderer::BaseRenderer(RendererType type) : m_RendererType(type) {}

BaseRenderer::~BaseRenderer()
{
    // Visible lists hold raw pointers between culling and drawing.
    if (GetCullingDepth() > 0)
        Culler::ForgetRenderer(this);
}

void BaseRenderer::RefreshTransformInfo()
{
    if (m_MatrixDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        // Cleared after the update, so UpdateTransformInfo can still see which of the two flags
        // caused it.
        m_MatrixDirty = false;
        m_BoundsDirty = false;
    }
}

void BaseRenderer::GetWorldAABB(AABB& result)
{
    RefreshTransformInfo();
    result = m_TransformInfo.worldAABB;
}

int BaseRenderer::GetLightmapIndexInt() const
{
    return m_LightmapIndex == 255 ? -1 : m_LightmapIndex;
}

void BaseRenderer::SetLightmapIndexInt(int index)
{
    if (index < -1 || index > 255)
    {
        m_LightmapIndex = 255;
        LogMessage("Lightmap index must be less than 256", 0, "Runtime/Camera/BaseRenderer", 75, kLogModeError);
        return;
    }
    // -1 wraps to 255 in the byte, so passing 255 and passing -1 store the same value and both
    // read back as -1.
    m_LightmapIndex = static_cast<std::uint8_t>(index);
}

bool BaseRenderer::ApplyCustomProperties(Tovak::Material& material, ShaderLang::SubShader& subShader, int passIndex)
{
    if (m_CustomProperties == nullptr)
        return false;
    ShaderLang::Pass* pass = subShader.GetPass(passIndex);
    // True without any write: the return value tells that a block exists, not that a property
    // matched.
    if (pass == nullptr || pass->GetUsedProperties().empty())
        return true;
    const std::vector<int>& names = pass->GetUsedProperties();
    const float* buffer = m_CustomProperties->GetBuffer();
    for (const MaterialPropertyBlock::Property& property : m_CustomProperties->GetProperties())
    {
        if (std::find(names.begin(), names.end(), property.name.index) == names.end())
            continue;
        const float* value = buffer + property.offset;
        // The shape picks the setter: 1x1 is a float, 1x4 a colour and 4x4 a matrix. Other shapes
        // are skipped.
        if (property.rows == 1 && property.cols == 1)
            material.SetFloat(property.name, value[0]);
        else if (property.rows == 1 && property.cols == 4)
            material.SetColor(property.name, ColorRGBAf(value[0], value[1], value[2], value[3]));
        else if (property.rows == 4 && property.cols == 4)
        {
            Matrix4x4f matrix;
            std::copy(value, value + 16, matrix.m_Data);
            material.SetMatrix(property.name, matrix);
        }
    }
    // The material's values changed under a pass that may already be set, so state cached for that
    // pass no longer matches them.
    GetGfxDevice().ClearCachedPassState();
    return true;
}

void InitializeLODFadeKeyword()
{
    s_LODFadeKeyword = GetShaderKeywordIndex("ENABLE_LOD_FADE");
}

void SetupLODFadeForObject(GfxDevice& device, float lodFade, float invScale)
{
    device.SetInverseScale(invScale);
    // The built-in names are a fixed table, so the slot is looked up once rather than per object.
    static const int index = [] {
        int found = -1;
        return BuiltinShaderParamNames::FindVector("tovak_Scale", found) ? found : -1;
    }();
    if (index >= 0)
        device.GetBuiltinParamValues().vectors[index] = Vector4f(0.0f, 0.0f, lodFade, invScale);
    // Covers a first draw that comes before the start-up call.
    if (s_LODFadeKeyword < 0)
        InitializeLODFadeKeyword();
    // An exact comparison: a caller that wants no fading has to pass this very literal, as a
    // nearby value such as 0.998 enables the keyword.
    if (lodFade == 0.999f)
        GlobalShaderKeywords.Disable(s_LODFadeKeyword);
    else
        GlobalShaderKeywords.Enable(s_LODFadeKeyword);
}
