#pragma once

#include "Runtime/GfxDevice/GfxDeviceStates.h"

#include <cstddef>
#include <cstring>
#include <map>

// Interns render-state descriptors: equal descriptor bytes give the one device object made for
// them, which lives as long as the cache (its device). Keys compare over the whole record.
class GfxStateCache
{
public:
    GfxStateCache() = default;
    GfxStateCache(const GfxStateCache&) = delete;
    GfxStateCache& operator=(const GfxStateCache&) = delete;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state);
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state);

    size_t GetBlendStateCount() const { return m_BlendStates.size(); }
    size_t GetDepthStateCount() const { return m_DepthStates.size(); }
    size_t GetStencilStateCount() const { return m_StencilStates.size(); }
    size_t GetRasterStateCount() const { return m_RasterStates.size(); }

private:
    template <class T>
    struct BytewiseLess
    {
        bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
    };

    // Map nodes never move, so the addresses handed out stay valid.
    std::map<GfxBlendState, DeviceBlendState, BytewiseLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, DeviceDepthState, BytewiseLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, DeviceStencilState, BytewiseLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, DeviceRasterState, BytewiseLess<GfxRasterState>> m_RasterStates;
};
