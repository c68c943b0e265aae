#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// What both GL devices' immediate mode shares.

// A colour as immediate mode keeps it: clamp(c, 0, 1) x 255 truncated, red in the lowest byte.
inline std::uint32_t PackImmediateColor(float r, float g, float b, float a)
{
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

// Before a vertex is appended: when the collected ones hold more than limit and whole triangles
// (kind 0) or whole quads (other kinds), they are drawn (drawAndEmpty) and the batch starts again.
// A strip goes on from its last two vertices, so no triangle is lost at the split; the split is
// at an even vertex, which keeps the winding.
template <class Vertex, class DrawAndEmpty>
void FlushFullImmediateBatch(std::vector<Vertex>& vertices, int kind, std::size_t limit, DrawAndEmpty&& drawAndEmpty)
{
    const std::size_t count = vertices.size();
    const std::size_t primitive = kind == 0 ? 3 : 4;
    if (count <= limit || count % primitive != 0)
        return;
    const bool strip = kind == 1;
    Vertex last[2];
    if (strip)
    {
        last[0] = vertices[count - 2];
        last[1] = vertices[count - 1];
    }
    drawAndEmpty();
    vertices.clear();
    if (strip)
        vertices.assign(last, last + 2);
}
