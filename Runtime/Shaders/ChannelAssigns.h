#pragma once

#include <cstdint>
#include <string>

// Which mesh channel (source) feeds which vertex input of the device (target). Targets: 1
// position, 2 colour, 3 normal, 4 every texture coordinate, 5..12 texture coordinates of units
// 0..7, 13..28 generic attributes. Sources: 0 vertex, 1 normal, 2 colour, 3 first and 4 second
// texture coordinate, 5 tangent. "Direct" means every bound target has its conventional source,
// so a vertex layout can be used as it is.
class ChannelAssigns
{
public:
    static constexpr int kTargetCount = 29;
    static constexpr int kFirstTexCoordTarget = 5;
    static constexpr int kLastTexCoordTarget = 12;

    ChannelAssigns();

    // Targets outside 0..28 are ignored.
    void Bind(int source, int target);
    // Clears the target; the source mask keeps the bits of sources ever bound.
    void Unbind(int target);

    int GetSourceForTarget(int target) const
    {
        return target >= 0 && target < kTargetCount ? m_Channels[target] : -1;
    }
    std::uint32_t GetTargetMap() const { return m_TargetMap; }
    std::uint32_t GetSourceMap() const { return m_SourceMap; }
    bool IsDirectlyWired() const { return m_DirectlyWired; }

    static bool IsConventionalPair(int source, int target);

    bool operator==(const ChannelAssigns& other) const = default;

private:
    std::uint32_t m_TargetMap = 0;
    std::uint32_t m_SourceMap = 0;
    std::int8_t m_Channels[kTargetCount];
    bool m_DirectlyWired = true;
};

namespace ShaderLang
{
// The source channel of a binding word, compared after upper-casing; -1 for any other word.
int GetShaderChannelFromName(const std::string& name);
} // namespace ShaderLang
