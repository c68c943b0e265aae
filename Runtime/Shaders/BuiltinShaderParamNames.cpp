/*
 * Maps built-in parameter names to slot numbers and back. Name to index is a binary search in one
 * of four sorted tables with the aliases merged in; index to name reads the constant arrays
 * directly and needs no tables. The sorted tables are one heap object behind an atomic pointer,
 * built under the mutex by Init or the first lookup. Cleanup deletes that object, so it must not
 * run while a lookup is in progress; a later lookup builds it again.
 */
#include "Runtime/Shaders/BuiltinShaderParamNames.h"

#include "Runtime/Threads/Mutex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// Position is the index, so inserting or reordering names moves others to different slots. The
// length comes from the header: a surplus name does not compile, while a missing one leaves a null
// entry that strcmp would read during sorting.
const char* const kMatrixParamNames[BuiltinShaderParamNames::kMatrixParamCount] = {
    "glstate_matrix_mvp",
    "glstate_matrix_modelview0",
    "_Object2World",
    "glstate_matrix_projection",
    "_World2Object",
    "glstate_matrix_transpose_modelview0",
    "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0",
    "glstate_matrix_texture1",
    "glstate_matrix_texture2",
    "glstate_matrix_texture3",
    "glstate_matrix_texture4",
    "glstate_matrix_texture5",
    "glstate_matrix_texture6",
    "glstate_matrix_texture7",
    "_glesNormalMatrix",
};

// FastPropertyName also packs these indices into its IDs, as it does for the matrices and texture
// environments below.
const char* const kVectorNames[BuiltinShaderParamNames::kVectorCount] = {
    "tovak_LightColor0",
    "tovak_LightColor1",
    "tovak_LightColor2",
    "tovak_LightColor3",
    "tovak_LightPosition0",
    "tovak_LightPosition1",
    "tovak_LightPosition2",
    "tovak_LightPosition3",
    "glstate_light0_spotDirection",
    "glstate_light1_spotDirection",
    "glstate_light2_spotDirection",
    "glstate_light3_spotDirection",
    "tovak_LightAtten0",
    "tovak_LightAtten1",
    "tovak_LightAtten2",
    "tovak_LightAtten3",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "_LightPositionRange",
    "tovak_Ambient",
    "tovak_LightmapFade",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "tovak_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "tovak_ShadowSplitSpheres0",
    "tovak_ShadowSplitSpheres1",
    "tovak_ShadowSplitSpheres2",
    "tovak_ShadowSplitSpheres3",
    "tovak_ShadowSplitSqRadii",
    "tovak_ShadowFadeCenterAndType",
    "tovak_Scale",
    "tovak_SHAr",
    "tovak_SHAg",
    "tovak_SHAb",
    "tovak_SHBr",
    "tovak_SHBg",
    "tovak_SHBb",
    "tovak_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "tovak_4LightPosX0",
    "tovak_4LightPosY0",
    "tovak_4LightPosZ0",
    "tovak_4LightAtten0",
    "tovak_LightmapST",
    "tovak_FogStart",
    "tovak_FogEnd",
    "tovak_FogDensity",
    "tovak_FogColor",
    "tovak_ColorSpaceGrey",
    "tovak_NPOTScale",
    "white_TexelSize",
    "black_TexelSize",
    "red_TexelSize",
    "gray_TexelSize",
    "grey_TexelSize",
    "grayscaleRamp_TexelSize",
    "greyscaleRamp_TexelSize",
    "bump_TexelSize",
    "lightmap_TexelSize",
    "tovak_Lightmap_TexelSize",
    "tovak_LightmapInd_TexelSize",
    "tovak_LightmapThird_TexelSize",
    "_LightTextureB0_TexelSize",
    "_GUIClipTexture_TexelSize",
    "_DitherMaskLOD_TexelSize",
    "tovak_RandomRotation16_TexelSize",
    "_glesFFColor",
    "_glesTextureEnvColor0",
    "_glesTextureEnvColor1",
    "_glesTextureEnvColor2",
    "_glesTextureEnvColor3",
    "_glesTextureEnvColor4",
    "_glesTextureEnvColor5",
    "_glesTextureEnvColor6",
    "_glesTextureEnvColor7",
    "_glesFrontMaterial.emission",
    "_glesFrontMaterial.ambient",
    "_glesFrontMaterial.diffuse",
    "_glesFrontMaterial.specular",
    "_glesFrontMaterial.shininess",
    "_glesAlphaTestReference",
    "_glesFogColor",
    "_glesFogParams",
};

// Separate from the matrix parameters above: _Object2World is found by FindMatrixParam but not by
// FindMatrix.
const char* const kMatrixNames[BuiltinShaderParamNames::kMatrixCount] = {
    "_WorldToCamera",
    "_CameraToWorld",
    "_World2Shadow",
    "_World2Shadow1",
    "_World2Shadow2",
    "_World2Shadow3",
    "tovak_LightmapMatrix",
    "_Projector",
    "_ProjectorDistance",
    "_ProjectorClip",
    "_GUIClipTextureMatrix",
    "_LightMatrix0",
};

// gray and grey are entries of their own, 3 and 4, not aliases, so a texture set under one
// spelling leaves the other unchanged.
const char* const kTexEnvNames[BuiltinShaderParamNames::kTexEnvCount] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "lightmap",
    "tovak_Lightmap",
    "tovak_LightmapInd",
    "tovak_LightmapThird",
    "_DitherMaskLOD",
    "tovak_RandomRotation16",
};

struct NameIndex
{
    const char* name;
    int index;
};

// The indices point into kVectorNames and must be kept in step with it: glstate_light0_position
// has 4, the place of tovak_LightPosition0, and glstate_light0_attenuation has 12, the place of
// tovak_LightAtten0.
const NameIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},      {"glstate_light1_diffuse", 1},      {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},      {"glstate_light0_position", 4},     {"glstate_light1_position", 5},
    {"glstate_light2_position", 6},     {"glstate_light3_position", 7},     {"glstate_light0_attenuation", 12},
    {"glstate_light1_attenuation", 13}, {"glstate_light2_attenuation", 14}, {"glstate_light3_attenuation", 15},
};

const NameIndex kMatrixAliases[] = {
    {"tovak_World2Shadow", 2},  {"tovak_World2Shadow0", 2}, {"tovak_World2Shadow1", 3},
    {"tovak_World2Shadow2", 4}, {"tovak_World2Shadow3", 5},
};

using SortedTable = std::vector<NameIndex>;

// Copies only the pointers, so the names must outlive the table, as the string literals here do.
// Sorting destroys the original positions and an alias shares another entry's index, which is why
// the index is stored beside the name.
SortedTable BuildTable(const char* const* names, int count, const NameIndex* aliases, int aliasCount)
{
    SortedTable table;
    table.reserve(count + aliasCount);
    for (int i = 0; i < count; ++i)
        table.push_back({names[i], i});
    for (int i = 0; i < aliasCount; ++i)
        table.push_back(aliases[i]);
    // Find searches in this same strcmp order; a different order here would make the binary search
    // miss names.
    std::sort(table.begin(), table.end(),
              [](const NameIndex& a, const NameIndex& b) { return std::strcmp(a.name, b.name) < 0; });
    return table;
}

struct Tables
{
    SortedTable matrixParams = BuildTable(kMatrixParamNames, BuiltinShaderParamNames::kMatrixParamCount, nullptr, 0);
    SortedTable vectors = BuildTable(kVectorNames, BuiltinShaderParamNames::kVectorCount, kVectorAliases,
                                     static_cast<int>(std::size(kVectorAliases)));
    SortedTable matrices = BuildTable(kMatrixNames, BuiltinShaderParamNames::kMatrixCount, kMatrixAliases,
                                      static_cast<int>(std::size(kMatrixAliases)));
    SortedTable texEnvs = BuildTable(kTexEnvNames, BuiltinShaderParamNames::kTexEnvCount, nullptr, 0);
};

// Published once built, so lookups from any thread need no lock; creation and release are
// serialised by the mutex.
std::atomic<Tables*> s_Tables{nullptr};

Mutex& TablesMutex()
{
    static Mutex mutex;
    return mutex;
}

// The acquire load pairs with the release store in Init, so a thread that sees a non-null pointer
// also sees fully built tables.
const Tables& GetTables()
{
    if (Tables* tables = s_Tables.load(std::memory_order_acquire))
        return *tables;
    BuiltinShaderParamNames::Init();
    return *s_Tables.load(std::memory_order_acquire);
}

// index is written only on a match; a null name or a miss leaves the caller's value as it was.
bool Find(const SortedTable& table, const char* name, int& index)
{
    if (name == nullptr)
        return false;
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const NameIndex& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
    // lower_bound yields the first name not below the key, which may be another one: _Timer lands
    // on _WorldSpaceCameraPos and is rejected here.
    if (it == table.end() || std::strcmp(it->name, name) != 0)
        return false;
    index = it->index;
    return true;
}

const char* NameAt(const char* const* names, int count, int index)
{
    return (index >= 0 && index < count) ? names[index] : nullptr;
}
} // namespace

void BuiltinShaderParamNames::Init()
{
    MutexLock lock(TablesMutex());
    // Checked under the lock, so when two threads race to the first lookup, one builds and the
    // other finds the tables present. A relaxed load is enough because the mutex already orders
    // the two.
    if (s_Tables.load(std::memory_order_relaxed) == nullptr)
        s_Tables.store(new Tables(), std::memory_order_release);
}

void BuiltinShaderParamNames::Cleanup()
{
    MutexLock lock(TablesMutex());
    delete s_Tables.exchange(nullptr, std::memory_order_acq_rel);
}

// The first of these lookups may build the tables and so take the mutex. FastPropertyName::Init
// calls them with its own mutex held, so code run under TablesMutex must not take that one.
bool BuiltinShaderParamNames::FindMatrixParam(const char* name, int& index) { return Find(GetTables().matrixParams, name, index); }
bool BuiltinShaderParamNames::FindVector(const char* name, int& index) { return Find(GetTables().vectors, name, index); }
bool BuiltinShaderParamNames::FindMatrix(const char* name, int& index) { return Find(GetTables().matrices, name, index); }
bool BuiltinShaderParamNames::FindTexEnv(const char* name, int& index) { return Find(GetTables().texEnvs, name, index); }

const char* BuiltinShaderParamNames::GetMatrixParamName(int index) { return NameAt(kMatrixParamNames, kMatrixParamCount, index); }
const char* BuiltinShaderParamNames::GetVectorName(int index) { return NameAt(kVectorNames, kVectorCount, index); }
const char* BuiltinShaderParamNames::GetMatrixName(int index) { return NameAt(kMatrixNames, kMatrixCount, index); }
const char* BuiltinShaderParamNames::GetTexEnvName(int index) { return NameAt(kTexEnvNames, kTexEnvCount, index); }
