#include "Runtime/GfxDevice/GfxDeviceGL.h"

#include "Platform/GLES/GLESPlatform.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"

namespace
{
GfxDeviceStats s_PresentedStats;
} // namespace

void PresentSurfaceWithStats(const GfxDeviceStats& stats)
{
    s_PresentedStats = stats;
    PresentPlatformSurface();
}

const GfxDeviceStats& GetPresentedFrameStats()
{
    return s_PresentedStats;
}

void DrawIndexedTrianglesGL(GfxDeviceStats& stats, bool strip, std::uint32_t indexCount, const void* indices,
                            int triangleCount, std::uint32_t vertexCount)
{
    const double start = GetMonotonicTimeSeconds();
    GL().DrawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                      indices);
    const double end = GetMonotonicTimeSeconds();
    const std::uint64_t ticks = end > start ? static_cast<std::uint64_t>((end - start) * 1e9) : 0;
    const int primitives = strip ? static_cast<int>(indexCount) - 2 : static_cast<int>(indexCount / 3);
    stats.AddDrawCall(triangleCount, static_cast<int>(vertexCount), ticks, primitives);
}
