#pragma once

#include "Runtime/Math/AABB.h"

#include <cstdint>

// The boxes of the positions of a few runs of vertices, kept while the positions stay as they were,
// with a vertex of the run on each face of the box. The box of indices whose smallest is the
// run's first vertex and whose largest is its last is the run's box exactly when each face has a
// vertex among them: the first and last vertices are named by definition, and whether the other
// face vertices are is one scan of the indices, cheaper than reading the position of every index.
// A face at infinity (every coordinate there NaN or infinite) needs no vertex: the indices' box
// reaches it too.
class PositionRangeBox
{
public:
    // The box of the positions the indices name (count > 0, each within first..last, first and
    // last among them), through the run's box; false when it cannot be had that way (the run is
    // much longer than the index list, or a face vertex is not named), and the caller walks the
    // indices. Positions are read 16 bytes at a time, as the vertex block's padding allows.
    bool BoxOfIndices(const std::uint8_t* positions, int stride, const std::uint16_t* indices, std::uint32_t count,
                      std::uint32_t first, std::uint32_t last, MinMaxAABB& out);
    // Every change that may move a position calls it.
    void Forget()
    {
        for (Run& run : m_Runs)
            run.valid = false;
    }

private:
    struct Run
    {
        bool valid = false;
        // Indices of this run once left a face vertex out: walking them is cheaper than trying
        // the run's box again, until the positions change.
        bool refused = false;
        const std::uint8_t* positions = nullptr;
        int stride = 0;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        MinMaxAABB box;
        // The face vertices other than the first and last, each once.
        std::uint16_t faceVertices[6] = {};
        int faceVertexCount = 0;
    };
    static bool Build(Run& run, const std::uint8_t* positions, int stride, std::uint32_t first, std::uint32_t last);

    // A few runs, so that the sub-meshes of one mesh do not push one another out.
    static constexpr int kRunCount = 4;
    Run m_Runs[kRunCount];
    int m_NextRun = 0;
};
