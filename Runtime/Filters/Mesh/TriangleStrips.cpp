/*
 * Converts between triangle strips and plain triangle lists. Towards lists, one template walks the
 * overlapping windows of three indices, and the counting function applies the same degenerate
 * test, so three times its result sizes the output exactly. Towards strips, the list goes to
 * TriangleStripBuilder and only a single-strip result is accepted.
 */
#include "Runtime/Filters/Mesh/TriangleStrips.h"

#include "Runtime/Geometry/TriangleStripBuilder.h"

#include <limits>

namespace
{
bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || a == c || b == c;
}

template <class Out>
void Destripify(const uint16_t* strip, size_t count, Out* output)
{
    // Written as j + 2 < count because count is unsigned: count - 2 would wrap for 0 or 1.
    for (size_t j = 0; j + 2 < count; ++j)
    {
        const uint16_t a = strip[j];
        const uint16_t b = strip[j + 1];
        const uint16_t c = strip[j + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Parity follows the window's position, not the triangles written, so a dropped window
        // still counts. Strip 0 1 2 3 gives 0 1 2 and then 2 1 3.
        const bool odd = (j & 1) != 0;
        *output++ = static_cast<Out>(odd ? b : a);
        *output++ = static_cast<Out>(odd ? a : b);
        *output++ = static_cast<Out>(c);
    }
}
} // namespace

size_t CountTrianglesInStrip(const uint16_t* strip, size_t count)
{
    size_t triangles = 0;
    for (size_t j = 0; j + 2 < count; ++j)
        triangles += IsDegenerate(strip[j], strip[j + 1], strip[j + 2]) ? 0 : 1;
    return triangles;
}

void DestripifyU16(const uint16_t* strip, size_t count, uint16_t* output)
{
    Destripify(strip, count, output);
}

void DestripifyToInt(const uint16_t* strip, size_t count, int* output)
{
    Destripify(strip, count, output);
}

void AppendStripAsTriangles(const uint16_t* strip, size_t count, GeometryIntList& list)
{
    const size_t existing = list.size();
    // Resizing may move the storage, so data() is taken only afterwards.
    list.resize(existing + 3 * CountTrianglesInStrip(strip, count));
    Destripify(strip, count, list.data() + existing);
}

int StripifyTriangles(const int* indices, size_t count, GeometryIntList& out)
{
    // One or two leftover indices are ignored: 8 indices make 2 triangles.
    const size_t triangleCount = count / 3;
    // The builder's input takes a 32-bit count, so a larger one is refused before the cast could
    // cut it.
    if (triangleCount > std::numeric_limits<uint32_t>::max())
        return 0;
    const StripBuilderInput input = {static_cast<uint32_t>(triangleCount), reinterpret_cast<const uint32_t*>(indices),
                                     nullptr};
    TriangleStripBuilder builder;
    StripBuilderResult result = {};
    int produced = 0;
    if (builder.Init(input) && builder.Build(result) && result.stripCount == 1)
    {
        // A fresh list reserved to exactly the strip, swapped in so the old storage goes.
        GeometryIntList strip(out.get_allocator());
        const uint32_t length = result.stripLengths[0];
        strip.reserve(length);
        for (uint32_t i = 0; i < length; ++i)
            strip.push_back(static_cast<int>(result.stripVertices[i]));
        out.swap(strip);
        produced = 1;
    }
    // Reached on success and failure alike, after the strip has been copied out of result.
    builder.Release();
    return produced;
}
