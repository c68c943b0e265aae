#pragma once

// Hand-made light probe cells for the data builder, fixtures and benchmarks: the system loads
// baked cells and bakes none, so whoever writes an asset computes them here.

#include "Runtime/Camera/LightProbes.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace LightProbeCells
{
// The inner-cell matrix: the inverse of the columns V0 - V3, V1 - V3, V2 - V3, so that row r
// times (P - V3) is the weight of vertex r. A flat cell gets a zero matrix.
inline Matrix3x4f InnerCellMatrix(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& v3)
{
    const Vector3f a = v0 - v3;
    const Vector3f b = v1 - v3;
    const Vector3f c = v2 - v3;
    // Rows of the inverse are the cross products of the other two columns over the determinant.
    const Vector3f r0 = Cross(b, c);
    const Vector3f r1 = Cross(c, a);
    const Vector3f r2 = Cross(a, b);
    const float determinant = Dot(a, r0);
    Matrix3x4f m;
    if (determinant == 0.0f)
        return m;
    const Vector3f rows[3] = {r0 / determinant, r1 / determinant, r2 / determinant};
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) = rows[r].x;
        m.Get(r, 1) = rows[r].y;
        m.Get(r, 2) = rows[r].z;
    }
    return m;
}

// Inner cells of the probe quads, each with its matrix and the neighbour across every face that
// another quad shares (-1 for the others).
inline std::vector<Tetrahedron> InnerCells(const std::vector<Vector3f>& positions,
                                           const std::vector<std::array<int, 4>>& quads)
{
    std::vector<Tetrahedron> cells(quads.size());
    std::map<std::array<int, 3>, std::pair<int, int>> faces;
    for (size_t cell = 0; cell < quads.size(); ++cell)
    {
        const std::array<int, 4>& q = quads[cell];
        Tetrahedron& tet = cells[cell];
        for (int i = 0; i < 4; ++i)
            tet.indices[i] = q[static_cast<size_t>(i)];
        tet.matrix = InnerCellMatrix(positions[static_cast<size_t>(q[0])], positions[static_cast<size_t>(q[1])],
                                     positions[static_cast<size_t>(q[2])], positions[static_cast<size_t>(q[3])]);
        for (int i = 0; i < 4; ++i)
        {
            std::array<int, 3> face;
            for (int k = 0, n = 0; k < 4; ++k)
                if (k != i)
                    face[static_cast<size_t>(n++)] = q[static_cast<size_t>(k)];
            std::sort(face.begin(), face.end());
            auto found = faces.find(face);
            if (found == faces.end())
            {
                faces.emplace(face, std::pair<int, int>(static_cast<int>(cell), i));
                continue;
            }
            tet.neighbors[i] = found->second.first;
            cells[static_cast<size_t>(found->second.first)].neighbors[found->second.second] = static_cast<int>(cell);
        }
    }
    return cells;
}
} // namespace LightProbeCells
