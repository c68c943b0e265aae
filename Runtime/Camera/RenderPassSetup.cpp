/*
 * Sets up the state that passes are drawn with: object matrices, option checks, lightmaps and a
 * warm-up of all shader variants. SetupLightmaps switches the global keywords and then binds
 * textures through the device's builtin parameter values, so the keywords and the textures have to
 * agree. WarmupAllShaders borrows the same global keywords, along with the device matrices, and
 * puts both back when it is done. Only the lightmap keyword indices are cached between calls.
 */
#include "Runtime/Camera/RenderPassSetup.h"

#include "Runtime/Camera/LightmapSettings.h"

#include "External/shaderlang/Library/intshader.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Filters/Mesh/VertexBufferData.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/BuiltinShaderParamWrites.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <set>
#include <vector>

namespace
{
// An index of -1 means it has not been looked up yet.
struct LightmapKeywords
{
    int lightmapOff = -1;
    int lightmapOn = -1;
    int dirLightmapOff = -1;
    int dirLightmapOn = -1;
};

LightmapKeywords& GetLightmapKeywords()
{
    static LightmapKeywords keywords;
    // The first index stands for all four, as they are filled in together.
    if (keywords.lightmapOff < 0)
    {
        keywords.lightmapOff = GetShaderKeywordIndex("LIGHTMAP_OFF");
        keywords.lightmapOn = GetShaderKeywordIndex("LIGHTMAP_ON");
        keywords.dirLightmapOff = GetShaderKeywordIndex("DIRLIGHTMAP_OFF");
        keywords.dirLightmapOn = GetShaderKeywordIndex("DIRLIGHTMAP_ON");
    }
    return keywords;
}

// The two keywords of a pair exclude each other. The one to enable comes first, so callers switch
// a feature off by passing its OFF keyword first.
void SwitchKeywords(int on, int off)
{
    GlobalShaderKeywords.Enable(on);
    GlobalShaderKeywords.Disable(off);
}

// All six vertex channels.
constexpr std::uint32_t kWarmupChannelMask = 63;
} // namespace

void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetWorldMatrixAndType(matrix, transformType);
}

void SetObjectMatrixWithType(Transform& transform)
{
    Matrix4x4f matrix;
    Matrix4x4f scale;
    float uniformScale = 1.0f;
    // The call also yields a scale matrix and a uniform scale; only the matrix and its type are
    // passed on.
    const TransformType type = transform.CalculateTransformMatrixAndScale(matrix, scale, uniformScale);
    SetWorldMatrixAndType(matrix, static_cast<int>(type));
}

std::uint8_t GetQualityPassOptions()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings no option is offered, so a pass that requires one is turned down.
    return quality != nullptr && quality->GetCurrent().m_SoftVegetation ? kPassOptionSoftVegetation : 0;
}

bool PassRequireOptionsSatisfied(int passIndex, Tovak::Material& material)
{
    // Follows the chain from the material to the pass of its first subshader, and a missing link
    // at any step gives a null pass. A pass that cannot be found requires nothing and counts as
    // satisfied.
    Shader* shader = material.GetShader();
    const ShaderLang::IntShader* intShader = shader != nullptr ? shader->GetShaderLangShader() : nullptr;
    const ShaderLang::SubShader* subShader = intShader != nullptr ? intShader->GetSubShader(0) : nullptr;
    const ShaderLang::Pass* pass = subShader != nullptr ? subShader->GetPass(passIndex) : nullptr;
    if (pass == nullptr)
        return true;
    // The low 16 bits are the required options, and every one of them must be offered. If 1 is
    // required while soft vegetation is off, 1 & 0 gives 0, which is not 1, so the answer is
    // false; a requirement of 0 is met at any quality level.
    const std::uint32_t required = static_cast<std::uint32_t>(pass->GetLightModeAndOptions()) & 0xFFFFu;
    return (required & GetQualityPassOptions()) == required;
}

bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& scaleOffset,
                    bool setMatrix)
{
    const LightmapKeywords& keywords = GetLightmapKeywords();
    // Missing settings and an index without a lightmap both end up in the branch below.
    const LightmapTextureIDs data = settings != nullptr ? settings->GetLightmapData(lightmapIndex) : LightmapTextureIDs();
    if (data.m_Lightmap == 0)
    {
        // The keywords are global and keep what the previous call left, so every path writes both
        // pairs, here to their OFF side.
        SwitchKeywords(keywords.lightmapOff, keywords.lightmapOn);
        SwitchKeywords(keywords.dirLightmapOff, keywords.dirLightmapOn);
        return false;
    }
    SwitchKeywords(keywords.lightmapOn, keywords.lightmapOff);
    // A lightmap ID other than 0 can only have come from the settings, so the pointer needs no
    // second test.
    if (settings->GetLightmapsMode() == 2)
        SwitchKeywords(keywords.dirLightmapOn, keywords.dirLightmapOff);
    else
        SwitchKeywords(keywords.dirLightmapOff, keywords.dirLightmapOn);

    GfxDevice* device = GetGfxDevicePtr();
    // The result tells whether there is a lightmap, not whether anything was bound; the keywords
    // are already switched at this point.
    if (device == nullptr)
        return true;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    SetBuiltinTexture2D(values, "tovak_Lightmap", data.m_Lightmap);
    // Black stands in for a missing texture, so that the shader does not sample the one bound for
    // an earlier object.
    SetBuiltinTexture2D(values, "tovak_LightmapInd",
                        data.m_IndirectLightmap != 0 ? data.m_IndirectLightmap : GetBlackTextureID());
    SetBuiltinTexture2D(values, "tovak_LightmapThird",
                        data.m_ThirdLightmap != 0 ? data.m_ThirdLightmap : GetBlackTextureID());
    SetBuiltinVector(values, "tovak_LightmapST", scaleOffset);
    if (setMatrix)
    {
        Matrix4x4f matrix;
        // The same scale and offset in matrix form: x and y on the diagonal, z and w in the
        // translation column. With (0.5, 0.5, 0.25, 0) the coordinate (1, 1) becomes (0.75, 0.5).
        matrix.SetIdentity();
        matrix[0] = scaleOffset.x;
        matrix[5] = scaleOffset.y;
        matrix[12] = scaleOffset.z;
        matrix[13] = scaleOffset.w;
        SetBuiltinMatrix(values, "tovak_LightmapMatrix", matrix);
    }
    return true;
}

void WarmupAllShaders()
{
    const double start = GetMonotonicTimeSeconds();
    GfxDevice* device = GetGfxDevicePtr();
    DynamicVBO* vbo = device != nullptr ? device->GetDynamicVBO() : nullptr;
    void* vertices = nullptr;
    // Leaving here needs no clean-up, as neither the matrices nor the keywords have been touched
    // yet.
    if (vbo == nullptr ||
        !vbo->GetChunk(kWarmupChannelMask, 3, 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr))
        return;
    // The chunk interleaves all channels of the mask, so one vertex takes the sum of their sizes.
    std::size_t stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (kWarmupChannelMask & (1u << channel))
            stride += static_cast<std::size_t>(GetVertexChannelByteSize(channel));
    // With every byte zero the three vertices coincide and the triangle has no area. The draws
    // below thus reach the device without covering a pixel.
    std::memset(vertices, 0, 3 * stride);
    // Ends the writing with three vertices and no indices; every draw below reuses this one chunk.
    vbo->ReleaseChunk(3, 0);

    DeviceMatrixState saved;
    saved.Save();
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);

    // These sets live outside the shader loop, so a pass or program shared by several shaders is
    // warmed only once.
    std::set<const ShaderLang::Pass*> warmedPasses;
    std::set<const ShaderLang::Program*> warmedPrograms;
    std::vector<int> shaders;
    Object::FindAllDerivedObjects(Shader::GetClassIDStatic(), &shaders, false);
    int shaderCount = 0;
    int combinations = 0;
    for (int instanceID : shaders)
    {
        Shader* shader = PPtrToObject<Shader>(instanceID);
        const ShaderLang::IntShader* intShader = shader != nullptr ? shader->GetShaderLangShader() : nullptr;
        if (intShader == nullptr)
            continue;
        const ShaderLang::PropertySheet* sheet = intShader->GetDefaultProperties();
        // Each variant below overwrites the global keywords, so the shader's turn starts with a
        // copy that is put back after its last subshader.
        const ShaderKeywordSet keywords = GlobalShaderKeywords;
        for (int sub = 0; sub < intShader->GetSubShaderCount(); ++sub)
        {
            const ShaderLang::SubShader* subShader = intShader->GetSubShader(sub);
            for (int index = 0; index < subShader->GetTotalPassCount(); ++index)
            {
                ShaderLang::Pass* pass = subShader->GetPass(index);
                // The kind is tested first, so only normal passes enter the set; the insert fails
                // for a pass that is already there.
                if (pass->GetKind() != ShaderLang::Pass::kNormalPass || !warmedPasses.insert(pass).second)
                    continue;
                ShaderLang::Program* vertex = pass->GetState().GetProgram(ShaderLang::ShaderState::kVertexSlot);
                ShaderLang::Program* fragment = pass->GetState().GetProgram(ShaderLang::ShaderState::kFragmentSlot);
                // The program with more variants drives the loop, and a tie goes to the fragment
                // program. With 8 vertex and 2 fragment variants, the 8 vertex keyword sets are
                // used.
                ShaderLang::Program* program = fragment;
                if (vertex != nullptr && (fragment == nullptr || vertex->GetVariantCount() > fragment->GetVariantCount()))
                    program = vertex;
                // A pass without programs has no variants to go through, so one draw covers it.
                if (program == nullptr)
                {
                    if (const ChannelAssigns* channels = pass->ApplyPass(sheet))
                        vbo->DrawChunk(*channels, 1);
                    ++combinations;
                    continue;
                }
                if (!warmedPrograms.insert(program).second)
                    continue;
                for (int variant = 0; variant < program->GetVariantCount(); ++variant)
                {
                    // Has to come before ApplyPass, which works under the global keywords in
                    // force. If it returns null nothing is drawn, yet the combination is still
                    // counted.
                    GlobalShaderKeywords = program->GetVariantKeywords(variant);
                    if (const ChannelAssigns* channels = pass->ApplyPass(sheet))
                        vbo->DrawChunk(*channels, 1);
                    ++combinations;
                }
            }
        }
        GlobalShaderKeywords = keywords;
        ++shaderCount;
    }
    ConsolePrintf("Shader warmup: %i shaders %i combinations %.3fs\n", shaderCount, combinations,
                  GetMonotonicTimeSeconds() - start);
    saved.Restore();
}
