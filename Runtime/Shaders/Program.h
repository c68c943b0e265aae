#pragma once

#include "External/shaderlang/Library/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GpuProgramParamTable.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GpuProgram;
class ShaderErrors;

namespace ShaderLang
{
// One compiled variant of a program slot: the device's program with the parameter tables it
// fills (one, or one per fog mode) and the channel bindings of its Bind lines.
class SubProgram
{
public:
    static constexpr int kFogModeCount = 4;

    // Asks the device for the program; it may come back without one.
    SubProgram(const std::string& source, ShaderErrors& errors);
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;
    ~SubProgram();

    // Four tables, fog mode i using table i, or one table for every fog mode.
    void SetupFogTables(bool perFogMode);
    // The table of a fog mode (0 none, 1 linear, 2 exp, 3 exp2); table 0 for another value.
    GpuProgramParamTable& GetParams(int fogMode);
    int GetParamTableCount() const { return static_cast<int>(m_Tables.size()); }

    GpuProgram* GetGpuProgram() const { return m_Program.get(); }
    // A variant asking more of the device than it has (too many textures); its program refuses it.
    void MarkNotSupported() { m_NotSupported = true; }
    bool IsMarkedNotSupported() const { return m_NotSupported; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }

private:
    std::vector<GpuProgramParamTable> m_Tables;
    GpuProgramParamTable* m_FogTables[kFogModeCount] = {};
    ChannelAssigns m_Channels;
    std::unique_ptr<GpuProgram> m_Program;
    bool m_NotSupported = false;
};

// One program slot of a pass: its variants, one per keyword combination, and the choice of
// the variant that fits the global keyword set best, cached against that set.
class Program : public ThreadSharedObject
{
public:
    explicit Program(int capacity);
    ~Program() override;

    // Takes ownership. A variant without a device program the device supports is destroyed and
    // marks the program unusable; null is ignored.
    void AddSubProgram(SubProgram* variant, ShaderKeywordSet keywords);
    // At least one variant was offered and none was refused.
    bool IsUsable() const { return m_Offered && !m_SomeUnsupported; }
    // The union of the variants' source channels; also notes whether a variant was compiled
    // for a shadow keyword.
    std::uint32_t GetChannelsSourceMask();
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    // Null when there is no variant.
    SubProgram* SelectVariant();

    int GetVariantCount() const { return static_cast<int>(m_Variants.size()); }
    SubProgram* GetVariant(int index) const { return m_Variants[static_cast<size_t>(index)]; }
    ShaderKeywordSet GetVariantKeywords(int index) const { return m_Keywords[static_cast<size_t>(index)]; }
    // The keyword set and variant of the last selection; -1 before the first.
    ShaderKeywordSet GetCachedKeywords() const { return m_CachedKeywords; }
    int GetCachedVariantIndex() const { return m_CachedIndex; }

private:
    std::vector<SubProgram*> m_Variants;
    std::vector<ShaderKeywordSet> m_Keywords;
    int m_Capacity;
    ShaderKeywordSet m_CachedKeywords;
    int m_CachedIndex = -1;
    bool m_Offered = false;
    bool m_SomeUnsupported = false;
    bool m_HasShadowVariants = false;
};
} // namespace ShaderLang
