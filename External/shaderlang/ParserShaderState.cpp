/*
 * Supplies the starting state record of a parse and maps channel names from shader text to source
 * numbers, independent of letter case.
 */
#include "External/shaderlang/ParserShaderState.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/StringUtility.h"

namespace ShaderLang
{
namespace
{
int PropertyID(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}
} // namespace

int SourceChannelFromName(const std::string& name)
{
    // A name's position here is its channel number, so the order must match sources 0 to 5;
    // "tangent" is upper-cased and gives 5.
    static const char* const kSourceNames[] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
    std::string upper = name;
    for (char& c : upper)
        c = ToUpper(c);
    for (int i = 0; i < 6; ++i)
        if (upper == kSourceNames[i])
            return i;
    return -1;
}

ParserShaderState ParserShaderState::CreateDefault()
{
    ParserShaderState state;
    state.fogStart = FloatVal(0.0f, PropertyID("tovak_FogStart"));
    state.fogEnd = FloatVal(0.0f, PropertyID("tovak_FogEnd"));
    state.fogDensity = FloatVal(0.0f, PropertyID("tovak_FogDensity"));
    state.fogColor.name = PropertyID("tovak_FogColor");
    return state;
}
} // namespace ShaderLang
