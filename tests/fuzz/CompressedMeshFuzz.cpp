// Fuzz entry for stored meshes read as compressed: any bytes after the level byte through the
// mesh's binary read must leave a mesh that keeps its rules: at most 65535 vertices, a skin of
// none or one entry per vertex, and every index below the vertex count.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "TestSupport/TestObjects.h"

#include <cstddef>
#include <cstdint>
#include <vector>

TOVAK_FUZZ_TARGET(compressed_mesh)
{
    EnsureObjectModelInitialized();
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.push_back(0); // one addressable block even for no input
    std::uint8_t* block = bytes.data();
    MemoryCacherReadBlocks reader(&block, size, size + 1);
    BinaryReadTransfer transfer;
    transfer.Init(&reader, 0, size);
    Mesh* mesh = NewTestObject<Mesh>();
    mesh->TransferBinaryRead(transfer);
    const std::uint32_t vertices = mesh->GetVertexCount();
    TOVAK_FUZZ_CHECK(vertices <= Mesh::kMaxVertexCount);
    TOVAK_FUZZ_CHECK(mesh->GetBoneWeights().empty() || mesh->GetBoneWeights().size() == vertices);
    TOVAK_FUZZ_CHECK(mesh->CheckIndicesInRange(vertices, nullptr, 0));
    DestroySingleObject(mesh);
    return 0;
}
