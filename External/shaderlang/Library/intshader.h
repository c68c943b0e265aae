#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ShaderLang
{
class Pass;
class PropertySheet;

// Render-path bits of a subshader's mask and indexes of the shader's per-path choice.
enum RenderPath
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmaps = 1,
    kRenderPathForward = 2,
    kRenderPathDeferred = 3,
    kRenderPathCount = 4,
};

// One alternative implementation of a shader: its passes (shared by reference with the
// shaders that fall back to it or use its passes), tags and the render paths it serves.
class SubShader
{
public:
    SubShader() = default;
    // Fallback copy: the same passes, each with one more reference; the path mask and flags
    // are left for PostLoad to recompute.
    SubShader(const SubShader& other);
    SubShader& operator=(const SubShader&) = delete;
    ~SubShader();

    // Takes over the caller's reference.
    void AddPass(Pass* pass);
    // Drops unsupported shadow and "VertexLMRGBM" passes from drawing; false when another
    // pass cannot run.
    bool IsSupported(const PropertySheet* sheet);
    void ComputeRenderPaths();
    void ComputeChannels(const PropertySheet* sheet);
    // Appends every pass of that exact name, each with a new reference for the list.
    void CollectPassesNamed(const std::string& name, std::vector<Pass*>& out) const;

    int GetTotalPassCount() const { return static_cast<int>(m_Passes.size()); }
    // The passes that take part in drawing.
    int GetValidPassCount() const { return m_ValidPassCount; }
    Pass* GetPass(int index) const
    {
        return index >= 0 && index < static_cast<int>(m_Passes.size()) ? m_Passes[static_cast<size_t>(index)] : nullptr;
    }
    void ReservePasses(size_t count) { m_Passes.reserve(count); }

    std::map<int, int>& GetTags() { return m_Tags; }
    const std::map<int, int>& GetTags() const { return m_Tags; }
    // -1 when the subshader has no such tag.
    int GetTag(int tagID) const;
    std::uint32_t GetUsedChannels() const { return m_UsedChannels; }
    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }
    int GetRenderPathMask() const { return m_RenderPathMask; }
    bool HasForwardAdd() const { return m_HasForwardAdd != 0; }
    bool HasForwardAddShadows() const { return m_ForwardAddShadows != 0; }
    // Property name IDs the passes' fixed-function values refer to.
    std::vector<int>& GetUsedProperties() { return m_UsedProperties; }

private:
    std::vector<Pass*> m_Passes;
    int m_ValidPassCount = 0;
    std::map<int, int> m_Tags;
    std::uint32_t m_UsedChannels = 0;
    int m_LOD = 0;
    int m_RenderPathMask = 0;
    std::uint8_t m_HasForwardAdd = 0;
    std::uint8_t m_ForwardAddShadows = 0;
    std::vector<int> m_UsedProperties;
};

// The runtime form of one parsed shader text.
class IntShader
{
public:
    static constexpr int kDefaultQueue = 2000;

    IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;
    ~IntShader();

    // Appends copies of the fallback's subshaders; a fallback that cannot be found is printed.
    void ResolveFallback();
    // Records the dependency shaders, drops the subshaders the device cannot run and computes
    // the channel masks.
    void ResolveDependencies();
    // Render paths, per-path choice under the maximum LOD, queue and ignore-projector flag.
    void PostLoad();
    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const { return m_MaximumLOD; }

    // A copy of the default sheet; the caller owns its reference.
    PropertySheet* CreatePropertySheet() const;
    // Value ID of the tag, in the first subshader only or in the first that has it; -1 when none.
    int GetTag(int tagID, bool currentSubShaderOnly) const;
    int FindSubShaderWithTag(int tagID, int valueID) const;
    // Null when no dependency has that name.
    const std::string* GetDependency(const std::string& name) const;

    // Takes ownership; null is ignored.
    void AddSubShader(SubShader* subShader);
    int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
    SubShader* GetSubShader(int index) const
    {
        return index >= 0 && index < static_cast<int>(m_SubShaders.size()) ? m_SubShaders[static_cast<size_t>(index)]
                                                                           : nullptr;
    }
    // -1 when no subshader serves the path.
    int GetRenderPathChoice(int path) const
    {
        return path >= 0 && path < kRenderPathCount ? m_RenderPathChoice[path] : -1;
    }
    int GetQueue() const { return m_Queue; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }

    // Takes over the caller's reference.
    void SetDefaultProperties(PropertySheet* sheet);
    const PropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    const std::string& GetFallbackName() const { return m_FallbackName; }
    void SetFallbackName(const std::string& name) { m_FallbackName = name; }
    std::vector<std::pair<std::string, std::string>>& GetDependencies() { return m_Dependencies; }
    // Instance IDs of the fallback, dependency and UsePass shaders.
    std::vector<int>& GetUsedShaders() { return m_UsedShaders; }
    const std::vector<int>& GetUsedShaders() const { return m_UsedShaders; }

private:
    std::vector<SubShader*> m_SubShaders;
    int m_RenderPathChoice[kRenderPathCount] = {-1, -1, -1, -1};
    int m_Queue = kDefaultQueue;
    int m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    PropertySheet* m_DefaultProperties = nullptr;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies;
    std::vector<int> m_UsedShaders;
};

// A "Queue" tag value: a queue name (any case), optionally followed by a signed offset that
// saturates to the int range. False when the text starts with no queue name.
bool ParseQueueValue(const std::string& text, int& queue);
} // namespace ShaderLang
