/*
 * Gives each shader keyword a small fixed index, which is its bit in a ShaderKeywordSet. The
 * registry is created on first use, and an index equals the number of keywords registered before
 * it.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>

ShaderKeywordSet GlobalShaderKeywords;

namespace
{
// Touched only by shader parsing and the keyword calls of scripts, both on the main thread.
std::map<std::string, int>* s_Keywords = nullptr;

// Position is index: SPOT is 0, HDR_LIGHT_PREPASS_ON is 18.
const char* const kBuiltinKeywords[] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_OFF",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_NATIVE",
    "LIGHTMAP_OFF",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_OFF",
    "DIRLIGHTMAP_ON",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "HDR_LIGHT_PREPASS_ON",
};
} // namespace

void InitShaderKeywords()
{
    if (s_Keywords != nullptr)
        return;
    // Assigned before the loop, because GetShaderKeywordIndex calls back into this function.
    s_Keywords = new std::map<std::string, int>();
    for (const char* keyword : kBuiltinKeywords)
        GetShaderKeywordIndex(keyword);
}

int GetShaderKeywordIndex(const std::string& keyword)
{
    InitShaderKeywords();
    std::map<std::string, int>::const_iterator found = s_Keywords->find(keyword);
    if (found != s_Keywords->end())
        return found->second;
    const int count = static_cast<int>(s_Keywords->size());
    // Index 64 addresses no bit, so enabling it changes nothing.
    if (count >= kMaxShaderKeywords)
        return kMaxShaderKeywords;
    s_Keywords->emplace(keyword, count);
    return count;
}

void CleanupShaderKeywords()
{
    delete s_Keywords;
    s_Keywords = nullptr;
}
