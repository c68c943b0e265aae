/*
 * Builds the recording kit's meshes from cooked streams and the shapes that use them. The SDK owns
 * each mesh in a list and hands out raw pointers, which stay valid until a release succeeds. A
 * release is refused while shapes still refer to the mesh, so shapes have to go first. Creation is
 * logged whether it works or not, a release only when it works.
 */
#include "Platform/PhysicsKit/Fake/FakeMeshes.h"

#include <algorithm>
#include <string>

// The cooked data of the two mesh kinds counts triangles differently, hence one specialization
// each. They must stand before the explicit instantiations below.
template <>
uint32_t FakeTriangleMesh::TriangleCount() const
{
    return data.TriangleCount();
}

template <>
uint32_t FakeConvexMesh::TriangleCount() const
{
    return data.faceCount;
}

template <class Interface, class Data>
NxBounds3 FakeMeshOf<Interface, Data>::Bounds() const
{
    NxBounds3 box;
    if (data.points.empty())
        return box;
    box.min = box.max = NxVec3(data.points[0], data.points[1], data.points[2]);
    // Points are a flat run of x, y, z. The bound i + 2 skips an incomplete last triple: of seven
    // values, two points are used and the seventh is ignored.
    for (size_t i = 0; i + 2 < data.points.size(); i += 3)
    {
        box.min = NxVec3(std::min(box.min.x, data.points[i]), std::min(box.min.y, data.points[i + 1]),
                         std::min(box.min.z, data.points[i + 2]));
        box.max = NxVec3(std::max(box.max.x, data.points[i]), std::max(box.max.y, data.points[i + 1]),
                         std::max(box.max.z, data.points[i + 2]));
    }
    return box;
}

// The template's bodies are only visible here, so these lines generate the code that other sources
// link against.
template class FakeMeshOf<NxTriangleMesh, CookedTriangleMesh>;
template class FakeMeshOf<NxConvexMesh, CookedConvexMesh>;

std::unique_ptr<NxShape> CreateFakeMeshShape(NxActor& actor, const NxShapeDesc& desc)
{
    if (desc.type == NX_SHAPE_CONVEX)
    {
        const auto& convex = static_cast<const NxConvexShapeDesc&>(desc);
        auto* mesh = dynamic_cast<FakeConvexMesh*>(convex.meshData);
        return mesh != nullptr ? std::make_unique<FakeConvexShape>(actor, convex, *mesh) : nullptr;
    }
    // Any type other than convex is taken for a triangle mesh, so the caller must have sorted out
    // the remaining types. A mesh that is null or of another class gives no shape.
    const auto& triangles = static_cast<const NxTriangleMeshShapeDesc&>(desc);
    auto* mesh = dynamic_cast<FakeTriangleMesh*>(triangles.meshData);
    return mesh != nullptr ? std::make_unique<FakeTriangleMeshShape>(actor, triangles, *mesh) : nullptr;
}

namespace
{
template <class Mesh>
bool ReleaseOwned(std::vector<std::unique_ptr<Mesh>>& meshes, Mesh& mesh, const KitReporter& reporter, const char* call)
{
    // Looked up by address, so a mesh of another SDK is reported and left alone.
    auto found = std::find_if(meshes.begin(), meshes.end(), [&](const auto& m) { return m.get() == &mesh; });
    if (found == meshes.end())
    {
        KIT_REPORT(reporter, NXE_INVALID_OPERATION, (std::string(call) + ": not a mesh of this SDK").c_str());
        return false;
    }
    if (mesh.getReferenceCount() != 0)
    {
        KIT_REPORT(reporter, NXE_INVALID_OPERATION, (std::string(call) + ": shapes still use the mesh").c_str());
        return false;
    }
    // Erasing the owning pointer destroys the mesh; the caller's reference is dangling from here
    // on.
    meshes.erase(found);
    return true;
}
} // namespace

NxTriangleMesh* FakeSDK::createTriangleMesh(const NxStream& stream)
{
    CookedTriangleMesh data;
    const bool read = ReadCookedTriangleMesh(stream, data, m_Reporter);
    if (!read)
    {
        // A failed read is logged under the SDK with 0, as there is no mesh to file it under; a
        // success is logged under the new mesh with 1.
        m_Kit.Record(this, "NxPhysicsSDK::createTriangleMesh", {0.0});
        return nullptr;
    }
    m_TriangleMeshes.push_back(std::make_unique<FakeTriangleMesh>(std::move(data)));
    m_Kit.Record(m_TriangleMeshes.back().get(), "NxPhysicsSDK::createTriangleMesh", {1.0});
    return m_TriangleMeshes.back().get();
}

void FakeSDK::releaseTriangleMesh(NxTriangleMesh& mesh)
{
    if (ReleaseOwned(m_TriangleMeshes, mesh, m_Reporter, "NxPhysicsSDK::releaseTriangleMesh"))
        m_Kit.Record(&mesh, "NxPhysicsSDK::releaseTriangleMesh");
}

NxConvexMesh* FakeSDK::createConvexMesh(const NxStream& stream)
{
    CookedConvexMesh data;
    if (!ReadCookedConvexMesh(stream, data, m_Reporter))
    {
        m_Kit.Record(this, "NxPhysicsSDK::createConvexMesh", {0.0});
        return nullptr;
    }
    m_ConvexMeshes.push_back(std::make_unique<FakeConvexMesh>(std::move(data)));
    m_Kit.Record(m_ConvexMeshes.back().get(), "NxPhysicsSDK::createConvexMesh", {1.0});
    return m_ConvexMeshes.back().get();
}

void FakeSDK::releaseConvexMesh(NxConvexMesh& mesh)
{
    if (ReleaseOwned(m_ConvexMeshes, mesh, m_Reporter, "NxPhysicsSDK::releaseConvexMesh"))
        m_Kit.Record(&mesh, "NxPhysicsSDK::releaseConvexMesh");
}
