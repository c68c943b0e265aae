// The kits' cooked-mesh parser on outside bytes, read as all three kinds: a stream that parses holds
// finite points, triangles and faces whose indices name points, within its own counts.

#include "tests/fuzz/FuzzTarget.h"

#include "Platform/PhysicsKit/KitCooking.h"
#include "Runtime/Dynamics/MemoryStream.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Runs the input through three cooked-mesh readers in turn and checks what an accepted one yields.
// The bytes are copied once, and a new MemoryStream over them starts each reader at the first
// byte, so no reader depends on how far another one got. A refused input passes, since the checks
// stand behind a true result.
TOVAK_FUZZ_TARGET(cooked_mesh)
{
    std::vector<uint8_t> bytes(data, data + size);
    {
        MemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        CookedTriangleMesh mesh;
        if (ReadCookedTriangleMesh(stream, mesh, KitReporter()))
        {
            TOVAK_FUZZ_CHECK(mesh.points.size() % 3 == 0 && mesh.triangles.size() % 3 == 0);
            // Points cannot outnumber the bytes that carried them: 40 bytes hold at most 10
            // floats, so 9 coordinates or 3 points.
            TOVAK_FUZZ_CHECK(mesh.points.size() * sizeof(float) <= size);
            for (uint32_t index : mesh.triangles)
                TOVAK_FUZZ_CHECK(index < mesh.VertexCount());
            for (float value : mesh.points)
                TOVAK_FUZZ_CHECK(std::isfinite(value));
        }
    }
    {
        MemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        CookedClothMesh cloth;
        if (ReadCookedClothMesh(stream, cloth, KitReporter()))
        {
            TOVAK_FUZZ_CHECK(cloth.edges.size() % 2 == 0 && cloth.bendingPairs.size() % 2 == 0);
            for (const std::vector<uint32_t>* list : {&cloth.triangles, &cloth.edges, &cloth.bendingPairs})
                for (uint32_t index : *list)
                    TOVAK_FUZZ_CHECK(index < cloth.VertexCount());
        }
    }
    MemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    CookedConvexMesh hull;
    if (ReadCookedConvexMesh(stream, hull, KitReporter()))
    {
        size_t at = 0;
        for (uint32_t f = 0; f < hull.faceCount; ++f)
        {
            TOVAK_FUZZ_CHECK(at < hull.faces.size());
            // Faces form a flat list, a corner count followed by that many indices, such as 3, 0,
            // 1, 2.
            const uint32_t corners = hull.faces[at++];
            TOVAK_FUZZ_CHECK(corners <= hull.faces.size() - at);
            for (uint32_t c = 0; c < corners; ++c)
                TOVAK_FUZZ_CHECK(hull.faces[at++] < hull.VertexCount());
        }
        for (float value : hull.points)
            TOVAK_FUZZ_CHECK(std::isfinite(value));
        // NaN fails here too, as it compares false.
        TOVAK_FUZZ_CHECK(ConvexMeshVolume(hull) >= 0.0f);
    }
    return 0;
}
