/*
 * Issues indexed triangle draws with their statistics and presents the frame. The clock variables
 * carry over from draw to draw, so TakeDrawTicksGL has to run right after the draw it times.
 * Presenting first copies the statistics, which stay readable until the next present.
 */
#include "Runtime/GfxDevice/GfxDeviceGL.h"

#include "Platform/GLES/GLESPlatform.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"

namespace
{
GfxDeviceStats s_PresentedStats;
// The clock of the last timed draw, and the collection it belongs to.
double s_LastDrawClock = 0.0;
// The negative start value matches no collection that starts at zero or later, so the first one
// sets the clock.
double s_DrawClockCollection = -1.0;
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

std::uint64_t TakeDrawTicksGL(const GfxDeviceStats& stats)
{
    if (!stats.collecting)
        return 0;
    const double now = GetMonotonicTimeSeconds();
    if (s_DrawClockCollection != stats.collectionStartTime)
    {
        s_DrawClockCollection = stats.collectionStartTime;
        s_LastDrawClock = stats.collectionStartTime;
    }
    // For a collection started at 10.000 s, draws at 10.002 and 10.005 get about 2000000 and
    // 3000000 ticks.
    const std::uint64_t ticks = now > s_LastDrawClock ? static_cast<std::uint64_t>((now - s_LastDrawClock) * 1e9) : 0;
    s_LastDrawClock = now;
    return ticks;
}

void DrawIndexedTrianglesGL(GfxDeviceStats& stats, bool strip, std::uint32_t indexCount, const void* indices,
                            int triangleCount, std::uint32_t vertexCount)
{
    GL().DrawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                      indices);
    const int primitives = strip ? static_cast<int>(indexCount) - 2 : static_cast<int>(indexCount / 3);
    stats.AddDrawCall(triangleCount, static_cast<int>(vertexCount), TakeDrawTicksGL(stats), primitives);
}
