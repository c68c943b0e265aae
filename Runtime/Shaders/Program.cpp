/*
 * Holds the compiled variants of a shader program and picks the one that best fits the enabled
 * global keywords. AddSubProgram takes ownership and keeps the usable variants; m_Variants and
 * m_Keywords stay parallel, so one index serves both. SelectVariant remembers its last choice and
 * looks again only when the keywords change, so variants have to be added before the first
 * selection.
 */
#include "Runtime/Shaders/Program.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <climits>

namespace ShaderLang
{
SubProgram::SubProgram(const std::string& source, ShaderErrors& errors)
{
    // Has to come first: the device receives this object while it creates the program, so the
    // table pointers must be valid by then.
    SetupFogTables(false);
    m_Program.reset(GetGfxDevice().CreateGpuProgram(*this, source, errors));
}

SubProgram::~SubProgram() = default;

void SubProgram::SetupFogTables(bool perFogMode)
{
    // Resizing can move the tables, so the pointer of every mode is set again. Without separate
    // tables they all point to the first.
    m_Tables.resize(perFogMode ? kFogModeCount : 1);
    for (int mode = 0; mode < kFogModeCount; ++mode)
        m_FogTables[mode] = &m_Tables[perFogMode ? static_cast<size_t>(mode) : 0];
}

GpuProgramParamTable& SubProgram::GetParams(int fogMode)
{
    if (fogMode < 0 || fogMode >= kFogModeCount)
        fogMode = 0;
    return *m_FogTables[fogMode];
}

Program::Program(int capacity) : m_Capacity(capacity > 0 ? capacity : 0)
{
    m_Variants.reserve(static_cast<size_t>(m_Capacity));
    m_Keywords.reserve(static_cast<size_t>(m_Capacity));
}

Program::~Program()
{
    if (!IsGfxDevice())
    {
        for (SubProgram* variant : m_Variants)
            delete variant;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    for (SubProgram* variant : m_Variants)
        device.DestroySubProgram(variant);
}

void Program::AddSubProgram(SubProgram* variant, ShaderKeywordSet keywords)
{
    if (variant == nullptr)
        return;
    // Set before the checks, so a program whose variants were all refused can be told from one
    // that was given none.
    m_Offered = true;
    const GpuProgram* program = variant->GetGpuProgram();
    if (program == nullptr || !program->IsSupported() || variant->IsMarkedNotSupported())
    {
        m_SomeUnsupported = true;
        delete variant;
        return;
    }
    // The arrays are made for the variants the builder counted; more would not fit.
    if (static_cast<int>(m_Variants.size()) >= m_Capacity)
    {
        delete variant;
        return;
    }
    m_Variants.push_back(variant);
    m_Keywords.push_back(keywords);
}

std::uint32_t Program::GetChannelsSourceMask()
{
    ShaderKeywordSet shadowKeywords;
    shadowKeywords.Enable(GetShaderKeywordIndex("SHADOWS_DEPTH"));
    shadowKeywords.Enable(GetShaderKeywordIndex("SHADOWS_SCREEN"));
    shadowKeywords.Enable(GetShaderKeywordIndex("SHADOWS_CUBE"));
    std::uint32_t mask = 0;
    for (size_t i = 0; i < m_Variants.size(); ++i)
    {
        if (m_Keywords[i].And(shadowKeywords).Count() != 0)
            m_HasShadowVariants = true;
        mask |= m_Variants[i]->GetChannels().GetSourceMap();
    }
    return mask;
}

SubProgram* Program::SelectVariant()
{
    const ShaderKeywordSet enabled = GlobalShaderKeywords;
    if (m_CachedIndex != -1 && m_CachedKeywords == enabled)
        return m_Variants[static_cast<size_t>(m_CachedIndex)];

    // Every enabled keyword a variant was compiled for adds 1; every keyword it needs that is
    // not enabled costs 16. The earliest of equal scores wins.
    int best = INT_MIN;
    int bestIndex = -1;
    for (size_t i = 0; i < m_Keywords.size(); ++i)
    {
        const ShaderKeywordSet& keywords = m_Keywords[i];
        // With A and B enabled, a variant for A scores 1, one for A and B scores 2, and one for A,
        // B and C scores 2 - 16 = -14, below a variant without keywords at 0.
        const int score = enabled.And(keywords).Count() - 16 * keywords.AndNot(enabled).Count();
        if (score > best)
        {
            best = score;
            bestIndex = static_cast<int>(i);
        }
    }
    m_CachedKeywords = enabled;
    m_CachedIndex = bestIndex;
    return bestIndex == -1 ? nullptr : m_Variants[static_cast<size_t>(bestIndex)];
}
} // namespace ShaderLang
