/*
 * Keeps one source per target plus bit masks of both, and updates the direct-wiring flag as
 * bindings change: Bind can only clear it, Unbind works it out again from what remains.
 */
#include "Runtime/Shaders/ChannelAssigns.h"

#include "External/shaderlang/ParserShaderState.h"

ChannelAssigns::ChannelAssigns()
{
    for (std::int8_t& channel : m_Channels)
        channel = -1;
}

bool ChannelAssigns::IsConventionalPair(int source, int target)
{
    // Indexed by source: source 1 belongs on target 3, source 5 on target 7.
    static const int kConventionalTarget[] = {1, 3, 2, 5, 6, 7};
    return source >= 0 && source < 6 && kConventionalTarget[source] == target;
}

void ChannelAssigns::Bind(int source, int target)
{
    if (target < 0 || target >= kTargetCount)
        return;
    m_Channels[target] = static_cast<std::int8_t>(source);
    m_TargetMap |= std::uint32_t(1) << target;
    // Sources outside 0..31 have no bit, and shifting by them would be undefined.
    if (source >= 0 && source < 32)
        m_SourceMap |= std::uint32_t(1) << source;
    if (m_DirectlyWired)
        m_DirectlyWired = IsConventionalPair(source, target);
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kTargetCount)
        return;
    m_TargetMap &= ~(std::uint32_t(1) << target);
    m_Channels[target] = -1;
    // Removing the one unconventional pair can make the rest direct again, so the remaining
    // bindings are rechecked until one fails.
    m_DirectlyWired = true;
    for (int t = 0; t < kTargetCount && m_DirectlyWired; ++t)
        if ((m_TargetMap >> t) & 1)
            m_DirectlyWired = IsConventionalPair(m_Channels[t], t);
}

namespace ShaderLang
{
int GetShaderChannelFromName(const std::string& name)
{
    return SourceChannelFromName(name);
}
} // namespace ShaderLang
