/*
 * Owns the library's process-wide state: the global property sheet, one fallback environment per
 * dimension and the LOD limit. InitShaderLang has to run before texture lookups can count on a
 * fallback, and CleanupShaderLang clears the flag so that a later init builds everything anew.
 */
#include "External/shaderlang/Library/ShaderLibrary.h"

#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <climits>
#include <memory>

namespace ShaderLang
{
PropertySheet* GlobalShaderProperties = nullptr;

namespace
{
constexpr int kDefaultTexEnvCount = 6;

std::unique_ptr<TexEnv> s_DefaultTexEnvs[kDefaultTexEnvCount];
int s_GlobalMaximumLOD = INT_MAX;
bool s_Initialized = false;
} // namespace

void InitShaderLang()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    s_GlobalMaximumLOD = INT_MAX;
    GlobalShaderProperties = new PropertySheet();
    for (int dimension = 0; dimension < kDefaultTexEnvCount; ++dimension)
    {
        s_DefaultTexEnvs[dimension] = std::make_unique<TexEnv>();
        // Texture ID 0 means no texture to the lookups, so these environments carry just a
        // dimension.
        s_DefaultTexEnvs[dimension]->SetTexture(0, dimension, nullptr, nullptr);
        s_DefaultTexEnvs[dimension]->SetDeclaredDimension(dimension);
    }
}

void CleanupShaderLang()
{
    if (GlobalShaderProperties != nullptr)
    {
        GlobalShaderProperties->Release();
        GlobalShaderProperties = nullptr;
    }
    for (std::unique_ptr<TexEnv>& texEnv : s_DefaultTexEnvs)
        texEnv.reset();
    FastPropertyName::CleanupNames();
    CleanupShaderKeywords();
    CleanupShaderTags();
    s_Initialized = false;
}

TexEnv* GetDefaultTexEnv(int dimension)
{
    if (dimension < 0 || dimension >= kDefaultTexEnvCount)
        return nullptr;
    return s_DefaultTexEnvs[dimension].get();
}

int GetGlobalMaximumLOD()
{
    return s_GlobalMaximumLOD;
}

// Only stores the value. IntShader::PostLoad reads it, so render path choices made before keep to
// the old limit until PostLoad runs again.
void SetGlobalMaximumLOD(int lod)
{
    s_GlobalMaximumLOD = lod;
}
} // namespace ShaderLang
