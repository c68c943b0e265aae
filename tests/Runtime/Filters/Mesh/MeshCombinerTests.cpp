/*
 * Checks the combiner by building small meshes with known indices, running one of its three entry
 * points on them and reading the result back as plain vectors. CombineMeshes is tested for joined
 * lists and strips, converted strips, refused input, and merged normals and skins. The two static
 * batching calls are tested apart, one writing the vertices of the batch and the other its index
 * ranges. Most tests reuse one target for several calls, so an expectation holds for the latest
 * successful call, and after a refusal the earlier result must still be there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Filters/Mesh/MeshTestSupport.h"

// Combining meshes for scripts and for static batching.

namespace
{
// Gives the indices as stored, counted from the start of the whole mesh and not from the
// sub-mesh's first vertex. A null index pointer gives an empty vector, so a test can ask about an
// empty sub-mesh without a check of its own.
std::vector<int> IndicesOf(const Mesh& mesh, std::uint32_t subMesh)
{
    const std::uint16_t* indices = mesh.GetSubMeshIndices(subMesh);
    const std::uint32_t count = mesh.GetSubMesh(subMesh).indexCount;
    return indices != nullptr ? std::vector<int>(indices, indices + count) : std::vector<int>();
}

std::vector<Vector3f> Positions(const Mesh& mesh)
{
    // The vector is sized first because GetVertices writes through a bare pointer. The cast relies
    // on Vector3f being three packed floats.
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.GetVertices(reinterpret_cast<float*>(out.data()));
    return out;
}

std::vector<Vector3f> NormalsOf(const Mesh& mesh)
{
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.GetNormals(out.data());
    return out;
}

// NaN needs its own test because it compares unequal to everything, itself included.
bool AnyNaN(const std::vector<Vector3f>& vectors)
{
    for (const Vector3f& v : vectors)
        if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z))
            return true;
    return false;
}

Matrix4x4f Scaled(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

// Indices 0..n-1 in windows of three, all within count vertices.
std::vector<std::uint16_t> ListOf(std::uint32_t count, std::uint32_t indexCount)
{
    std::vector<std::uint16_t> indices;
    // The modulo wraps the run: ListOf(24, 36) gives 0 to 23 and then 0 to 11, so 36 indices stay
    // within 24 vertices. A count of zero is allowed only with an indexCount of zero, since
    // otherwise the modulo divides by zero.
    for (std::uint32_t i = 0; i < indexCount; ++i)
        indices.push_back(static_cast<std::uint16_t>(i % count));
    return indices;
}

class MeshCombinerTest : public MeshTest
{
protected:
    // Makes sub-mesh 0 a strip over consecutive vertices beginning at first. The mesh gets count +
    // first vertices so that the highest index, first + count - 1, is in range.
    Mesh* Strip(std::uint32_t count, std::uint16_t first)
    {
        Mesh* mesh = MakeMesh(count + first, {});
        std::vector<std::uint16_t> strip;
        for (std::uint32_t i = 0; i < count; ++i)
            strip.push_back(static_cast<std::uint16_t>(first + i));
        EXPECT_TRUE(mesh->SetTrianglesU16(strip.data(), count, 0, true));
        return mesh;
    }
    // Sets the same normal on every vertex the mesh has at this moment, and returns the mesh so
    // the call can wrap MakeMesh. Vertices added later are not covered.
    Mesh* WithNormals(Mesh* mesh, const Vector3f& normal)
    {
        const std::vector<Vector3f> normals(mesh->GetVertexCount(), normal);
        mesh->SetNormals(normals.data(), mesh->GetVertexCount());
        return mesh;
    }
    // A member, so each test starts with a new capture: googletest builds a fresh fixture object
    // for every test. Counts therefore include only messages of the running test.
    LogCapture log;
};

TEST_F(MeshCombinerTest, ListsMergedOrPerInstance)
{
    Mesh* a = MakeMesh(24, ListOf(24, 36));
    Mesh* b = MakeMesh(24, ListOf(24, 36));
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(0, 0, 5));
    // The middle instance has no mesh and a sub-mesh number that would be out of range for the
    // others. It must be skipped silently, before its number is looked at, which the empty log at
    // the end confirms.
    const std::vector<CombineInstance> both = {{a, 0, Matrix4x4f()}, {nullptr, 7, Matrix4x4f()}, {b, 0, moved}};

    Mesh* out = MakeMesh();
    CombineMeshes(both, *out, true, true);
    EXPECT_EQ(out->GetVertexCount(), 48u);
    ASSERT_EQ(out->GetSubMeshCount(), 1u);
    const std::vector<int> merged = IndicesOf(*out, 0);
    ASSERT_EQ(merged.size(), 72u);
    // Position 36 is the first index after a's 36. It was 0 in b and is raised by a's 24 vertices.
    EXPECT_EQ(merged[36], 24);
    EXPECT_EQ(out->GetSubMesh(0).triangleCount, 24u);
    // Vertex 25 is b's vertex 1, moved five along z. The bounds below must follow the moved
    // positions too.
    EXPECT_EQ(Positions(*out)[25], Vector3f(1, 1, 5));
    EXPECT_EQ(out->GetBounds().GetMax().z, 5.0f);

    CombineMeshes(both, *out, false, true);
    ASSERT_EQ(out->GetSubMeshCount(), 2u);
    // The offset is in bytes: 36 indices of two bytes each.
    EXPECT_EQ(out->GetSubMesh(1).firstByte, 72u);
    EXPECT_EQ(out->GetSubMesh(1).firstVertex, 24u);
    EXPECT_EQ(out->GetSubMesh(1).vertexCount, 24u);
    EXPECT_EQ(out->GetSubMesh(1).triangleCount, 12u);
    EXPECT_EQ(IndicesOf(*out, 1)[0], 24);

    // Without matrices the positions are copied.
    CombineMeshes(both, *out, true, false);
    EXPECT_EQ(Positions(*out)[25], Vector3f(1, 1, 0));
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(MeshCombinerTest, StripsJoinWithRepeatedIndices)
{
    Mesh* four = Strip(4, 0);
    Mesh* five = Strip(5, 0);
    Mesh* three = Strip(3, 0);
    Mesh* out = MakeMesh();
    CombineMeshes({{four, 0, Matrix4x4f()}, {five, 0, Matrix4x4f()}}, *out, true, true);
    ASSERT_TRUE(out->GetSubMesh(0).isTriStrip);
    // The join repeats the last index of the first strip (3) and the first of the next (4), which
    // makes only triangles without area. The second strip then starts at position 6, an even one,
    // so its winding is kept.
    EXPECT_EQ(IndicesOf(*out, 0), std::vector<int>({0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8}));

    // After 11 indices (odd) the next strip's first index is repeated twice.
    CombineMeshes({{four, 0, Matrix4x4f()}, {five, 0, Matrix4x4f()}, {three, 0, Matrix4x4f()}}, *out, true, true);
    const std::vector<int> joined = IndicesOf(*out, 0);
    // With one more repeat the third strip starts at position 14 rather than 13. An odd start
    // would turn its triangles round.
    EXPECT_EQ(joined, std::vector<int>({0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 8, 9, 9, 9, 10, 11}));
    // The triangles without area made by the joins are not counted: strips of 4, 5 and 3 indices
    // give 2, 3 and 1.
    EXPECT_EQ(out->GetSubMesh(0).triangleCount, 2u + 3u + 1u);

    // Per instance the ranges start after the joins.
    CombineMeshes({{four, 0, Matrix4x4f()}, {five, 0, Matrix4x4f()}}, *out, false, true);
    ASSERT_EQ(out->GetSubMeshCount(), 2u);
    // Four indices and two joining ones come before the second range, so it starts at 6 * 2 bytes.
    EXPECT_EQ(out->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(IndicesOf(*out, 1), std::vector<int>({4, 5, 6, 7, 8}));
    EXPECT_EQ(out->GetSubMesh(1).triangleCount, 3u);

    // A strip and a list give lists, the strip converted.
    Mesh* list = MakeMesh(3, {0, 1, 2});
    CombineMeshes({{four, 0, Matrix4x4f()}, {list, 0, Matrix4x4f()}}, *out, true, true);
    EXPECT_FALSE(out->GetSubMesh(0).isTriStrip);
    // The strip's second triangle (1, 2, 3) is written as 2, 1, 3 because every other strip
    // triangle has reversed winding. The list follows, raised by the strip's 4 vertices.
    EXPECT_EQ(IndicesOf(*out, 0), std::vector<int>({0, 1, 2, 2, 1, 3, 4, 5, 6}));
}

TEST_F(MeshCombinerTest, RefusalsLeaveTheTargetAsItWas)
{
    Mesh* list = MakeMesh(3, {0, 1, 2});
    Mesh* strip = Strip(4, 0);
    Mesh* big = MakeMesh(65000, {0, 1, 2});
    Mesh* small = MakeMesh(1000, {0, 1, 2});
    // Five vertices and the index 4 match none of the inputs, so even a partly written target
    // would be noticed.
    Mesh* out = MakeMesh(5, {0, 1, 4});
    struct Case
    {
        std::vector<CombineInstance> instances;
        std::string text;
    };
    // In all but the second case the first instance is valid on its own, so the refusal has to
    // come from looking at the whole list before writing. A bad sub-mesh number in a list and
    // strip mix is reported without the number.
    const Case cases[] = {
        {{{list, 0, Matrix4x4f()}, {out, 0, Matrix4x4f()}}, "Output mesh can't be the same as one of the input meshes!"},
        {{{list, 1, Matrix4x4f()}}, "Submesh index out of range: 1!"},
        {{{strip, 0, Matrix4x4f()}, {strip, -1, Matrix4x4f()}}, "Submesh index out of range: -1!"},
        {{{list, 0, Matrix4x4f()}, {strip, 1, Matrix4x4f()}}, "Submesh index out of range!"},
        {{{big, 0, Matrix4x4f()}, {small, 0, Matrix4x4f()}},
         "Combined mesh would have 66000 vertices; a mesh may not have more than 65535 vertices."},
    };
    for (const Case& c : cases)
    {
        // Counted as a difference, so messages from earlier cases do not matter.
        const size_t before = log.Count(c.text);
        CombineMeshes(c.instances, *out, true, true);
        EXPECT_EQ(log.Count(c.text), before + 1) << c.text;
        EXPECT_EQ(out->GetVertexCount(), 5u) << c.text;
        EXPECT_EQ(IndicesOf(*out, 0), std::vector<int>({0, 1, 4})) << c.text;
    }
    // Exactly 65535 combine.
    Mesh* rest = MakeMesh(535, {0, 1, 2});
    CombineMeshes({{big, 0, Matrix4x4f()}, {rest, 0, Matrix4x4f()}}, *out, true, true);
    EXPECT_EQ(out->GetVertexCount(), 65535u);
    // The last index is 2 + 65000, which still fits in 16 bits.
    EXPECT_EQ(IndicesOf(*out, 0).back(), 65002);
}

TEST_F(MeshCombinerTest, ChannelsDefaultsNormalsAndSkins)
{
    Mesh* plain = MakeMesh(3, {0, 1, 2});
    Mesh* lit = WithNormals(MakeMesh(3, {0, 1, 2}), Vector3f(1, 0, 0));
    Mesh* out = MakeMesh();

    // Normals by the column-normalised 3x3: a (2, 1, 1) scale keeps unit normals unit.
    CombineMeshes({{plain, 0, Matrix4x4f()}, {lit, 0, Scaled(2, 1, 1)}}, *out, true, true);
    const std::vector<Vector3f> normals = NormalsOf(*out);
    // The plain mesh was given no normals here, and its vertices come out with (0, 1, 0).
    EXPECT_EQ(normals[0], Vector3f(0, 1, 0));
    EXPECT_EQ(normals[3], Vector3f(1, 0, 0));
    // Vertex 4 is the scaled mesh's vertex 1. Its position takes the full scale, unlike its
    // normal.
    EXPECT_EQ(Positions(*out)[4], Vector3f(2, 1, 0));

    // A zero column stays zero instead of NaN.
    CombineMeshes({{lit, 0, Scaled(0, 1, 1)}}, *out, true, true);
    EXPECT_FALSE(AnyNaN(NormalsOf(*out)));
    EXPECT_EQ(NormalsOf(*out)[0], Vector3f(0, 0, 0));

    // Skins: the second's bone indices raised by the first's bind-pose count; the poses once each.
    Mesh* skinA = MakeMesh(2, {0, 1, 1});
    Mesh* skinB = MakeMesh(2, {0, 1, 1});
    // Weights come first, then bone indices. Each mesh puts its whole weight on one bone.
    const BoneInfluence influenceA = {{1, 0, 0, 0}, {1, 0, 0, 0}};
    const BoneInfluence influenceB = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    const std::vector<BoneInfluence> weightsA(2, influenceA);
    const std::vector<BoneInfluence> weightsB(2, influenceB);
    skinA->SetBoneWeights(weightsA.data(), 2);
    skinB->SetBoneWeights(weightsB.data(), 2);
    std::vector<Matrix4x4f> posesA(2);
    // One marked element in the last pose of each mesh shows where that pose lands in the combined
    // array.
    posesA[1].Get(0, 3) = 1.0f;
    std::vector<Matrix4x4f> posesB(3);
    posesB[2].Get(0, 3) = 2.0f;
    skinA->SetBindposes(posesA.data(), 2);
    skinB->SetBindposes(posesB.data(), 3);
    CombineMeshes({{skinA, 0, Matrix4x4f()}, {plain, 0, Matrix4x4f()}, {skinB, 0, Matrix4x4f()}}, *out, true, true);
    const MeshArray<BoneInfluence>& skin = out->GetBoneWeights();
    ASSERT_EQ(skin.size(), 7u);
    EXPECT_EQ(skin[0].boneIndex[0], 1);
    // Vertex 2 belongs to the mesh without a skin, which gets zero weights so that the array still
    // covers all 2 + 3 + 2 vertices.
    EXPECT_EQ(skin[2].weight[0], 0.0f);
    EXPECT_EQ(skin[5].boneIndex[0], 2);
    // The offset of 2 is added to every index slot, even one whose weight is zero: 1 becomes 3.
    EXPECT_EQ(skin[5].boneIndex[1], 3);
    const MeshArray<Matrix4x4f>& poses = out->GetBindposes();
    ASSERT_EQ(poses.size(), 5u);
    EXPECT_EQ(poses[1].Get(0, 3), 1.0f);
    EXPECT_EQ(poses[4].Get(0, 3), 2.0f);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(MeshCombinerTest, StaticBatchVerticesInOneSpace)
{
    Mesh* lit = WithNormals(MakeMesh(3, {0, 1, 2}), Vector3f(0, 0, 1));
    const std::vector<Vector2f> uvs(3, Vector2f(1, 1));
    lit->SetUV(0, uvs.data(), 3);
    Mesh* plain = MakeMesh(3, {0, 1, 2});
    // A grown vertex has a zero normal.
    Mesh* grown = WithNormals(MakeMesh(2, {}), Vector3f(0, 0, 1));
    const std::vector<Vector3f> three(3);
    // The normals were set for two vertices, so the order matters: growing to three afterwards
    // leaves the last without one.
    grown->SetVertices(three.data(), 3);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(10, 0, 0));
    std::vector<MeshInstance> instances(4);
    // The vector holds the tiling in x and y and the offset in z and w, so u is 1 * 0.5 + 0.5 and
    // v is 1 * 0.5 + 0.
    instances[0] = {lit, nullptr, moved, Vector4f(0.5f, 0.5f, 0.5f, 0.0f)};
    instances[1] = {plain, nullptr, Scaled(2, 2, 2), Vector4f(1, 1, 0, 0)};
    instances[2] = {grown, nullptr, Matrix4x4f(), Vector4f(1, 1, 0, 0)};
    instances[3] = {lit, nullptr, Scaled(0, 0, 0), Vector4f(1, 1, 0, 0)};

    Mesh* out = MakeMesh();
    ASSERT_TRUE(CombineMeshVerticesForStaticBatching(instances, "Batch", *out));
    EXPECT_EQ(std::string(out->GetName()), "Batch");
    ASSERT_EQ(out->GetVertexCount(), 12u);
    EXPECT_EQ(Positions(*out)[1], Vector3f(11, 1, 0));
    EXPECT_EQ(Positions(*out)[4], Vector3f(2, 2, 0));
    const std::vector<Vector3f> normals = NormalsOf(*out);
    EXPECT_EQ(normals[0], Vector3f(0, 0, 1));
    EXPECT_EQ(normals[3], Vector3f(0, 1, 0));
    EXPECT_FALSE(AnyNaN(normals));
    // Each instance takes three vertices in order, so 8 is the grown one and 9 the first under the
    // zero scale. Both have zero length, and normalising them must not divide by it.
    EXPECT_EQ(normals[8], Vector3f(0, 0, 0));
    EXPECT_EQ(normals[9], Vector3f(0, 0, 0));
    // Lightmap coordinates from the first set, tiled: (1, 1) -> (1, 0.5).
    std::vector<Vector2f> uv2(12);
    out->GetUV(1, uv2.data());
    EXPECT_EQ(uv2[0], Vector2f(1.0f, 0.5f));
    // A mesh without a first set gets zero coordinates.
    EXPECT_EQ(uv2[3], Vector2f(0, 0));
    EXPECT_EQ(uv2[9], Vector2f(1, 1));

    // Refusals leave the target alone and build nothing.
    Mesh* big = MakeMesh(65000, {});
    Mesh* small = MakeMesh(1000, {});
    std::vector<MeshInstance> tooMany(2);
    tooMany[0].mesh = big;
    tooMany[1].mesh = small;
    EXPECT_FALSE(CombineMeshVerticesForStaticBatching(tooMany, "Big", *out));
    EXPECT_EQ(log.Count("Combined mesh would have 66000 vertices; a mesh may not have more than 65535 vertices."), 1u);
    std::vector<MeshInstance> gone(2);
    // The second instance keeps no mesh. Here that refuses the whole batch, whereas CombineMeshes
    // skips such an instance.
    gone[0].mesh = lit;
    EXPECT_FALSE(CombineMeshVerticesForStaticBatching(gone, "Gone", *out));
    EXPECT_EQ(log.Count(kStaticBatchMeshGone), 1u);
    EXPECT_EQ(out->GetVertexCount(), 12u);
    EXPECT_EQ(std::string(out->GetName()), "Batch");
}

TEST_F(MeshCombinerTest, StaticBatchIndicesOffsetAndFlipped)
{
    Mesh* list = MakeMesh(3, {0, 1, 2});
    Mesh* strip = Strip(4, 0);
    Mesh* out = MakeMesh(20, {});

    // Lists: offset in 16 bits, a flipped list reversed.
    std::vector<SubMeshInstance> lists = {{list, 0, nullptr, 0, false}, {list, 10, nullptr, 0, true}};
    ASSERT_TRUE(CombineMeshIndicesForStaticBatching(lists, true, *out));
    ASSERT_EQ(out->GetSubMeshCount(), 2u);
    EXPECT_EQ(IndicesOf(*out, 0), std::vector<int>({0, 1, 2}));
    EXPECT_EQ(IndicesOf(*out, 1), std::vector<int>({12, 11, 10}));

    // Strips stay strips only when wanted and every record is one; a flipped one repeats its first.
    std::vector<SubMeshInstance> strips = {{strip, 0, nullptr, 0, false}, {strip, 4, nullptr, 0, true}};
    ASSERT_TRUE(CombineMeshIndicesForStaticBatching(strips, true, *out));
    EXPECT_TRUE(out->GetSubMesh(1).isTriStrip);
    // The extra leading 4 moves each triangle one position along, which swaps odd and even and so
    // reverses the winding without reordering the strip.
    EXPECT_EQ(IndicesOf(*out, 1), std::vector<int>({4, 4, 5, 6, 7}));
    ASSERT_TRUE(CombineMeshIndicesForStaticBatching(strips, false, *out));
    EXPECT_FALSE(out->GetSubMesh(0).isTriStrip);
    EXPECT_EQ(IndicesOf(*out, 0), std::vector<int>({0, 1, 2, 2, 1, 3}));

    // Strips of 0 and 1 index size the scratch at zero, not below.
    Mesh* none = Strip(0, 0);
    Mesh* one = Strip(1, 0);
    // A strip of n indices has n - 2 triangles, which would fall below zero for both of these.
    std::vector<SubMeshInstance> tiny = {{none, 0, nullptr, 0, true}, {one, 3, nullptr, 0, true}};
    ASSERT_TRUE(CombineMeshIndicesForStaticBatching(tiny, false, *out));
    EXPECT_TRUE(IndicesOf(*out, 0).empty());
    EXPECT_TRUE(IndicesOf(*out, 1).empty());
    ASSERT_TRUE(CombineMeshIndicesForStaticBatching(tiny, true, *out));
    // Kept as a strip, the single index is still offset by 3 and repeated for the flip, though it
    // draws nothing.
    EXPECT_EQ(IndicesOf(*out, 1), std::vector<int>({3, 3}));

    // A record without a mesh changes nothing.
    std::vector<SubMeshInstance> gone = {{list, 0, nullptr, 0, false}, {nullptr, 0, nullptr, 0, false}};
    // The first record is valid, so the missing mesh must be found before any index is written.
    EXPECT_FALSE(CombineMeshIndicesForStaticBatching(gone, true, *out));
    EXPECT_EQ(log.Count(kStaticBatchMeshGone), 1u);
    EXPECT_EQ(IndicesOf(*out, 1), std::vector<int>({3, 3}));
}
} // namespace
