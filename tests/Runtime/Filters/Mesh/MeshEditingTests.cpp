// Mesh editing: what each operation changes, which messages it sends and what it refuses.
#include "Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/Math/Matrix3x3f.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// An entry counts when its mode has the kLogModeError bit set, whatever other bits it carries.
// Messages keep the order in which they were logged, so comparing the whole vector also proves
// that no further error was reported.
std::vector<std::string> Errors(LogCapture& log)
{
    std::vector<std::string> errors;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.mode & kLogModeError)
            errors.push_back(entry.message);
    return errors;
}

// Reads the stored 16-bit indices as they lie in the buffer, so a strip comes back as a strip and
// not as triangles. The values are widened to int to compare with plain lists, and a null index
// pointer gives an empty vector.
std::vector<int> EditedIndicesOf(const Mesh& mesh, std::uint32_t subMesh)
{
    const std::uint16_t* indices = mesh.GetSubMeshIndices(subMesh);
    const std::uint32_t count = mesh.GetSubMesh(subMesh).indexCount;
    return indices != nullptr ? std::vector<int>(indices, indices + count) : std::vector<int>();
}

// A box bit for bit, so that NaN centres compare too.
std::array<std::uint32_t, 6> BitsOf(const AABB& box)
{
    std::array<std::uint32_t, 6> bits;
    // The copy below is a plain memory copy, so the box has to be exactly six 32-bit words; a
    // member added to AABB stops the build here.
    static_assert(sizeof(bits) == sizeof(AABB));
    // Comparing the bits instead of the floats lets a NaN equal the same NaN, which float
    // comparison would refuse, and also tells 0 from -0.
    std::memcpy(bits.data(), &box, sizeof(bits));
    return bits;
}

GeometryIntList TempList()
{
    return GeometryIntList(LabelledAllocator<int>(kMemGeometryTemp));
}
} // namespace

// Looks first at the registration of the class and then at a mesh nobody has filled: it starts
// with one empty sub-mesh, not with none, and with both dirty marks set although there is nothing
// to draw yet.
TEST_F(MeshTest, NewMeshIsRegisteredAndEmpty)
{
    const RTTI* rtti = Object::ClassIDToRTTI(43);
    ASSERT_NE(rtti, nullptr);
    EXPECT_EQ(std::string(rtti->className), "Mesh");
    EXPECT_EQ(rtti->base->classID, 130);
    EXPECT_FALSE(rtti->isAbstract);

    Mesh* mesh = Make<Mesh>();
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB, AABB::zero);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetBounds(), AABB::zero);
    EXPECT_TRUE(mesh->AreVerticesDirty());
    EXPECT_TRUE(mesh->AreIndicesDirty());
    EXPECT_EQ(mesh->GetVBOPointer(), nullptr);
    EXPECT_TRUE(mesh->IgnoreInUnusedAssetScan());
    EXPECT_EQ(mesh->GetRuntimeMemorySize(), 0);
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 0);

    mesh->AfterLoad(0);
    // Loading gives even an empty mesh its vertex buffer object, here the one the fixture's device
    // hands out. The call list of that object stays empty because the mesh has no indices.
    EXPECT_EQ(mesh->GetVBOPointer(), &m_VBO);
    EXPECT_EQ(m_VBO.GetCalls().size(), 0u) << "nothing to upload without indices";
}

// Operation on a mesh of 4 vertices, two triangles (0 1 2, 0 2 3), uploaded once, with a user
// and an intermediate user: the messages in order, the dirty marks, the emptied caches.
TEST_F(MeshTest, EveryOperationSendsItsMessages)
{
    // Message numbers are given at start-up.
    const int kModify = kOnDidModifyMesh.messageID;
    const int kBounds = kOnDidModifyMeshBounds.messageID;
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> operation;
        // Compared as a whole with what the user received, so both the order and the number of
        // repeats count.
        std::vector<int> messages;
        bool verticesDirty;
        bool indicesDirty;
        bool bonesBoundsEmptied;
    };
    const std::vector<Vector3f> normals(4, Vector3f(0.0f, 0.0f, 1.0f));
    const std::vector<Vector3f> moved(4, Vector3f(1.0f, 1.0f, 1.0f));
    // One vertex more than the mesh holds, while the other arrays match its four vertices.
    // Replacing the positions with the same count sends the modify message alone; a changed count
    // sends the bounds message after it.
    const std::vector<Vector3f> five(5, Vector3f(1.0f, 2.0f, 3.0f));
    const std::vector<ColorRGBA32> colors(4, ColorRGBA32(1, 2, 3, 4));
    // Every vertex hangs with full weight on bone 0, which fits the single bind pose set below.
    const std::vector<BoneInfluence> skin(4, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    const std::uint16_t triangle[3] = {1, 2, 3};
    // A channel the mesh lacked sends the modify message twice, while a call without data sends it
    // once. Setting triangles sends the bounds message first and the modify message second, and
    // kWholeMeshRange leaves the bounds message out. The skin of the wrong size sends nothing, yet
    // the cached bone boxes are emptied all the same, so a refusal is not entirely without effect
    // there.
    const Case cases[] = {
        {"normals added", [&](Mesh& m) { m.SetNormals(normals.data(), 4); }, {kModify, kModify}, true, false, false},
        {"colours added", [&](Mesh& m) { m.SetColors32(colors.data(), 4); }, {kModify, kModify}, true, false, false},
        {"no normal data", [&](Mesh& m) { m.SetNormals(nullptr, 0); }, {kModify}, true, false, false},
        {"positions moved", [&](Mesh& m) { m.SetVertices(moved.data(), 4); }, {kModify}, true, false, true},
        {"positions added", [&](Mesh& m) { m.SetVertices(five.data(), 5); }, {kModify, kBounds}, true, false, true},
        {"indices", [&](Mesh& m) { m.SetTrianglesU16(triangle, 3, 0, false); }, {kBounds, kModify}, false, true, true},
        {"whole-mesh range",
         [&](Mesh& m) { m.SetIndices(triangle, 3, 0, Mesh::k16BitIndices | Mesh::kWholeMeshRange); },
         {kModify},
         false,
         true,
         true},
        {"sub-meshes grown", [&](Mesh& m) { m.SetSubMeshCount(3); }, {kBounds}, false, false, false},
        {"sub-meshes cut", [&](Mesh& m) { m.SetSubMeshCount(0); }, {}, false, false, false},
        {"bounds set", [&](Mesh& m) { m.SetBounds(AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2))); }, {kBounds}, false,
         false, false},
        {"bounds recomputed", [&](Mesh& m) { m.RecalculateBounds(); }, {kBounds}, false, false, false},
        {"skin", [&](Mesh& m) { m.SetBoneWeights(skin.data(), 4); }, {kModify}, false, false, true},
        {"skin emptied", [&](Mesh& m) { m.SetBoneWeights(nullptr, 0); }, {}, false, false, true},
        {"skin of the wrong size", [&](Mesh& m) { m.SetBoneWeights(skin.data(), 3); }, {}, false, false, true},
        {"bind poses", [&](Mesh& m) { m.SetBindposes(&Matrix4x4f::identity, 1); }, {}, false, false, false},
        {"normals recomputed", [&](Mesh& m) { m.RecalculateNormals(); }, {kModify, kModify}, true, false, false},
        {"cleared", [&](Mesh& m) { m.Clear(true); }, {kModify}, true, true, true},
        {"optimized", [&](Mesh& m) { m.Optimize(); }, {kBounds, kBounds, kModify, kModify}, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes in what the operations log, such as the error for the skin of the wrong size.
        LogCapture quiet;
        // Each row gets a mesh of its own, so dirty marks, channels and caches left by one
        // operation cannot satisfy the expectations of the next.
        Mesh* mesh = MakeMesh(4, {0, 1, 2, 0, 2, 3});
        const Matrix4x4f pose = Matrix4x4f::identity;
        mesh->SetBindposes(&pose, 1);
        mesh->SetBoneWeights(skin.data(), 4);
        std::uint32_t missing = 0;
        // The upload clears both dirty marks, so a mark found after the operation was set by the
        // operation itself.
        ASSERT_NE(mesh->GetVBO(1, missing), nullptr);
        // Fills the cache with one box for the one bind pose. It has to come after the poses and
        // weights are set, and without it an emptied cache could not be told from one that was
        // never filled.
        ASSERT_EQ(mesh->GetCachedBonesBounds().size(), 1u);
        // Both users join after the preparation, so the messages sent by the setters above are not
        // recorded.
        TestComponent* user = AddUser(*mesh);
        RecordingIntermediateRenderer intermediate;
        mesh->AddIntermediateUser(intermediate.GetMeshNode());

        c.operation(*mesh);

        EXPECT_EQ(user->received, c.messages);
        // The intermediate renderer is told of bounds changes by a direct call, which must come as
        // often as the bounds message appears in the expected list.
        const int boundsMessages = static_cast<int>(std::count(c.messages.begin(), c.messages.end(), kBounds));
        EXPECT_EQ(intermediate.boundsCalls, boundsMessages);
        EXPECT_EQ(mesh->AreVerticesDirty(), c.verticesDirty);
        EXPECT_EQ(mesh->AreIndicesDirty(), c.indicesDirty);
        // Peek looks at the cache without filling it; GetCachedBonesBounds, used above to fill it,
        // would hide that it had been emptied.
        EXPECT_EQ(mesh->PeekCachedBonesBounds().empty(), c.bonesBoundsEmptied);
        // The renderer is a local that ends with this round while the mesh lives on, so its node
        // leaves the mesh's list first.
        intermediate.GetMeshNode().RemoveFromList();
        NodeOf(user).RemoveFromList();
    }
}

// One mesh serves all the refusals in turn. That works because each refusal must leave vertices,
// channels and indices as they were, which is checked after every row.
TEST_F(MeshTest, SettersRefuseWhatTheMeshCannotHold)
{
    Mesh* mesh = MakeMesh(4, {0, 1, 2, 0, 2, 3});
    TestComponent* user = AddUser(*mesh);
    // The smallest count that is refused: 65535 vertices are accepted at the end of this test.
    const std::vector<Vector3f> big(65536, Vector3f(0, 0, 0));
    const std::vector<Vector3f> three(3, Vector3f(0, 0, 0));
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    const std::vector<BoneInfluence> skin(3, BoneInfluence{});
    const std::uint32_t wide[3] = {0, 1, 70000};
    const std::uint16_t five[5] = {0, 1, 2, 3, 0};
    const std::uint16_t ok[3] = {0, 1, 2};
    struct Case
    {
        // Setters that return nothing are wrapped to return false, so one check fits all rows. For
        // those rows the refusal shows in the logged error and the unchanged mesh, not in the
        // result.
        std::function<bool()> operation;
        std::string message;
    };
    const std::string sizeMessage = "The supplied array needs to be the same size as the Mesh.vertices array.";
    // Three positions are refused because the triangles name vertex 3 and so need at least four.
    // The channel rows fail because 3 elements do not match 4 vertices, and sub-mesh 1 fails
    // because the mesh has sub-mesh 0 alone.
    const Case cases[] = {
        {[&] { mesh->SetVertices(big.data(), 65536); return false; },
         "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."},
        {[&] { mesh->SetVertices(three.data(), 3); return false; },
         "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
         "triangles array."},
        {[&] { mesh->SetNormals(normals.data(), 3); return false; }, "Mesh.normals is out of bounds. " + sizeMessage},
        {[&] { mesh->SetUV(1, reinterpret_cast<const Vector2f*>(normals.data()), 3); return false; },
         "Mesh.uv2 is out of bounds. " + sizeMessage},
        {[&] { return mesh->SetBoneWeights(skin.data(), 3); }, "Mesh.boneWeights is out of bounds. " + sizeMessage},
        // The null check comes before the sub-mesh check.
        {[&] { return mesh->SetIndices(nullptr, 3, 7, Mesh::k16BitIndices); },
         "failed setting triangles. triangles is NULL"},
        {[&] { return mesh->SetTrianglesU16(ok, 3, 1, false); },
         "Failed setting triangles. Submesh index is out of bounds."},
        {[&] { return mesh->SetTrianglesU16(five, 5, 0, false); },
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {[&] { return mesh->SetTrianglesU32(wide, 3, 0, false); },
         "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        // The user is shared by the rows, so anything received earlier is dropped before the next
        // operation.
        user->received.clear();
        EXPECT_FALSE(c.operation());
        EXPECT_EQ(Errors(log), std::vector<std::string>{c.message});
        EXPECT_EQ(log.Entries().front().objectInstanceID, 0);
        EXPECT_EQ(mesh->GetVertexCount(), 4u);
        // The value 1 is the bit of the position channel, so the refused normals and second
        // texture coordinates have not left an empty channel behind.
        EXPECT_EQ(mesh->GetAvailableChannels(), 1u);
        EXPECT_EQ(EditedIndicesOf(*mesh, 0), (std::vector<int>{0, 1, 2, 0, 2, 3}));
        EXPECT_TRUE(user->received.empty());
    }
    // Both getters are given a sub-mesh past the only one. Each logs the same error, which makes
    // two entries, and neither puts anything into the list.
    LogCapture log;
    GeometryIntList list = TempList();
    mesh->GetTriangleStrip(list, 3);
    mesh->AppendSubMeshTriangles(1, list);
    EXPECT_EQ(Errors(log), (std::vector<std::string>(2, "Failed getting triangles. Submesh index is out of bounds.")));
    EXPECT_TRUE(list.empty());

    // 65535 vertices are accepted.
    LogCapture none;
    std::vector<Vector3f> most(65535, Vector3f(1, 2, 3));
    mesh->SetVertices(most.data(), 65535);
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);
    EXPECT_TRUE(Errors(none).empty());
}

// Growing from 3 to 5 vertices keeps the values of the first three and fills the new two: zero for
// normals and texture coordinates, opaque white for colours.
TEST_F(MeshTest, GrownVerticesGetDefaultChannelValues)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    // Chosen to reach both clamps and the rounding: 0.5 gives 127.5 + 0.5 = 128, 2.0 is cut to 1
    // and gives 255.5, stored as 255, -1.0 is cut to 0 and gives 0, and 0.2 gives 51.5, stored as
    // 51.
    const std::vector<ColorRGBAf> colors(3, ColorRGBAf(0.5f, 2.0f, -1.0f, 0.2f));
    const std::vector<Vector2f> uvs = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    mesh->SetNormals(normals.data(), 3);
    mesh->SetColors(colors.data(), 3);
    mesh->SetUV(0, uvs.data(), 3);
    std::vector<ColorRGBA32> stored(3);
    mesh->GetColors32(stored.data());
    // Clamped, times 255, plus 0.5, truncated.
    EXPECT_EQ(stored[0], ColorRGBA32(128, 255, 0, 51));

    const std::vector<Vector3f> five(5, Vector3f(1, 1, 1));
    mesh->SetVertices(five.data(), 5);
    std::vector<Vector3f> gotNormals(5);
    std::vector<ColorRGBA32> gotColors(5);
    std::vector<Vector2f> gotUVs(5);
    mesh->GetNormals(gotNormals.data());
    mesh->GetColors32(gotColors.data());
    mesh->GetUV(0, gotUVs.data());
    for (int v = 3; v < 5; ++v)
    {
        EXPECT_EQ(gotNormals[v], Vector3f(0, 0, 0));
        EXPECT_EQ(gotColors[v], ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(gotUVs[v], Vector2f(0, 0));
    }
    // Vertices below the old count keep what was set before the resize, even though the vertex
    // block had to grow.
    EXPECT_EQ(gotNormals[1], Vector3f(0, 0, 1));
    EXPECT_EQ(gotUVs[2], Vector2f(0.5f, 0.6f));
    // The five positions coincide, so the box has its centre at (1, 1, 1) and no extent; the
    // setter refreshed it without a call to RecalculateBounds.
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(1, 1, 1), Vector3f(0, 0, 0)));

    // A second texture coordinate added for the device copies the first.
    mesh->EnsureDeviceChannels(1u << kShaderChannelTexCoord1);
    std::vector<Vector2f> second(5);
    mesh->GetUV(1, second.data());
    EXPECT_EQ(second[1], Vector2f(0.3f, 0.4f));
}

// The index ranges of the sub-meshes lie one behind the other in a single buffer. Changing the
// length of one therefore moves the start of those after it, and their values have to move along.
TEST_F(MeshTest, IndexRangesFollowOneAnother)
{
    Mesh* mesh = MakeMesh(10, {});
    mesh->SetSubMeshCount(2);
    const std::uint16_t six[6] = {0, 1, 2, 2, 1, 3};
    const std::uint16_t three[3] = {7, 8, 9};
    const std::uint16_t nine[9] = {4, 5, 6, 4, 6, 7, 1, 2, 3};
    ASSERT_TRUE(mesh->SetTrianglesU16(six, 6, 0, false));
    ASSERT_TRUE(mesh->SetTrianglesU16(three, 3, 1, false));
    // Offsets are in bytes: the 6 indices of sub-mesh 0 take 2 bytes each, so sub-mesh 1 starts at
    // 12. Its indices 7 to 9 give the first vertex 7 and the count 9 - 7 + 1 = 3.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh->GetSubMesh(1).firstVertex, 7u);
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 3u);

    // Three more indices push sub-mesh 1 from byte 12 to byte 18. Its values are read back first,
    // since an overwrite by the longer list would show there.
    ASSERT_TRUE(mesh->SetTrianglesU16(nine, 9, 0, false));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 18u);
    EXPECT_EQ(EditedIndicesOf(*mesh, 1), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(EditedIndicesOf(*mesh, 0), (std::vector<int>{4, 5, 6, 4, 6, 7, 1, 2, 3}));
    // The lowest index of the nine is 1 and the highest is 7, though neither stands first or last
    // in the list; the run is 7 - 1 + 1 = 7 vertices long.
    EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 7u);
    EXPECT_EQ(mesh->GetTotalTriangleCount(), 4u);

    // Shrinking sub-mesh 0 back keeps sub-mesh 1's values too.
    ASSERT_TRUE(mesh->SetTrianglesU16(three, 3, 0, false));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(EditedIndicesOf(*mesh, 1), (std::vector<int>{7, 8, 9}));
    // The buffer size is in bytes as well: two lists of three indices at 2 bytes each.
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 12u);

    // A strip counts its non-degenerate windows; the triangle getters unroll it.
    const std::uint16_t strip[6] = {0, 1, 2, 2, 3, 4};
    ASSERT_TRUE(mesh->SetTrianglesU16(strip, 6, 1, true));
    // The six indices have four windows: 0 1 2, 1 2 2, 2 2 3 and 2 3 4. The middle two repeat a
    // vertex and cover no area, which leaves two triangles.
    EXPECT_EQ(mesh->GetSubMesh(1).triangleCount, 2u);
    GeometryIntList list = TempList();
    // The list holds the plain triangle of sub-mesh 0 and then the unrolled strip. Window 2 3 4 is
    // the fourth, so it has an odd position and its first two indices are swapped to 3 2 4; that
    // keeps its facing the same as that of the others.
    EXPECT_EQ(mesh->GetTriangles(list), 2u);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{7, 8, 9, 0, 1, 2, 3, 2, 4}));
    // The strip getter replaces what the list held and hands out the strip as stored, repeated
    // indices included.
    mesh->GetTriangleStrip(list, 1);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{0, 1, 2, 2, 3, 4}));
    // Sub-mesh 0 is a plain list, so there is no strip to give and the list ends up empty, without
    // the old contents.
    mesh->GetTriangleStrip(list, 0);
    EXPECT_TRUE(list.empty());
    int triangle[3] = {};
    // Triangles are numbered through all sub-meshes with degenerate windows left out: 0 is 7 8 9,
    // 1 is 0 1 2 and 2 is 3 2 4. Number 3 is past the last one and gives false.
    EXPECT_TRUE(mesh->GetTriangle(2, triangle));
    EXPECT_EQ(triangle[0], 3);
    EXPECT_FALSE(mesh->GetTriangle(3, triangle));

    // More sub-meshes start at the end of the buffer; fewer cut it.
    Mesh* other = MakeMesh(4, {0, 1, 2, 0, 2, 3});
    other->SetSubMeshCount(3);
    // The six existing indices fill 12 bytes, so both new empty ranges start there.
    EXPECT_EQ(other->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(other->GetSubMesh(2).firstByte, 12u);
    EXPECT_EQ(other->GetSubMesh(2).localAABB, AABB::zero);
    other->SetSubMeshCount(0);
    EXPECT_EQ(other->GetSubMeshCount(), 0u);
    EXPECT_TRUE(other->GetIndexBuffer().empty());
}

// Lists long enough for the scans that take several indices at a time, with lengths that leave
// every possible tail: the range, the box and the copy against a plain walk, and a bad index
// refused wherever it sits.
TEST_F(MeshTest, LongIndexListsKeepRangeBoundsAndChecks)
{
    constexpr std::uint32_t kVertices = 300;
    Mesh* mesh = MakeMesh();
    std::vector<Vector3f> positions;
    std::uint32_t seed = 12345;
    // The comma runs the assignment first and returns its right side, bits 8 to 23 of the new
    // seed. The fixed start value gives the same sequence on every run, so a failure can be
    // repeated.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    // The language does not fix the order in which the three arguments call next(), so the
    // coordinates may differ between compilers. Nothing depends on it, because the expected boxes
    // are worked out from the stored positions.
    for (std::uint32_t v = 0; v < kVertices; ++v)
        positions.emplace_back(static_cast<float>(next()) - 32768.0f, static_cast<float>(next() % 100),
                               -static_cast<float>(next() % 1000));
    mesh->SetVertices(positions.data(), kVertices);
    // The setter wants multiples of 3. As 3 shares no factor with a power of two, these twenty
    // lengths still leave every remainder when divided by 4, 8 or 16.
    for (std::uint32_t count = 3; count <= 60; count += 3)
    {
        std::vector<std::uint32_t> wide(count);
        // Indices fall between 20 and 219, so the run starts above vertex 0 and ends below the
        // last vertex; a range that simply covered the whole mesh would fail.
        for (std::uint32_t& index : wide)
            index = 20 + next() % 200;
        const std::vector<std::uint16_t> narrow(wide.begin(), wide.end());
        MinMaxAABB expected;
        std::uint32_t lowest = 0xFFFF;
        std::uint32_t highest = 0;
        for (std::uint32_t index : wide)
        {
            expected.Encapsulate(positions[index]);
            lowest = std::min(lowest, index);
            highest = std::max(highest, index);
        }
        // The same list goes in once as 16-bit and once as 32-bit indices, and range, box and
        // stored values must agree for both.
        for (bool sixteen : {true, false})
        {
            ASSERT_TRUE(sixteen ? mesh->SetTrianglesU16(narrow.data(), count, 0, false)
                                : mesh->SetTrianglesU32(wide.data(), count, 0, false));
            const SubMesh& subMesh = mesh->GetSubMesh(0);
            EXPECT_EQ(subMesh.firstVertex, lowest) << count;
            // Both ends belong to the run, hence the added 1: indices from 20 to 219 would give
            // 200 vertices.
            EXPECT_EQ(subMesh.vertexCount, highest - lowest + 1) << count;
            EXPECT_EQ(subMesh.localAABB, expected.ToAABB()) << count;
            EXPECT_EQ(EditedIndicesOf(*mesh, 0), std::vector<int>(wide.begin(), wide.end())) << count;
        }
        // The bad index sits first, in the middle and last, so that it meets both the part of the
        // scan that takes several indices at once and the part that handles the rest.
        for (std::uint32_t at : {0u, count / 2, count - 1})
        {
            // 300 is the first index past the vertices. 65541 would turn into the valid vertex 5
            // if it were cut to 16 bits before the check, and the largest value would pass for -1
            // in a signed comparison.
            for (std::uint32_t bad : {kVertices, 65536u + 5u, 0xFFFFFFFFu})
            {
                std::vector<std::uint32_t> badWide = wide;
                badWide[at] = bad;
                LogCapture log;
                EXPECT_FALSE(mesh->SetTrianglesU32(badWide.data(), count, 0, false)) << count << " " << bad;
                // Of the three bad values only 300 fits in 16 bits; the others would be changed by
                // the cast and test something else.
                if (bad < 65536u)
                {
                    std::vector<std::uint16_t> badNarrow = narrow;
                    badNarrow[at] = static_cast<std::uint16_t>(bad);
                    EXPECT_FALSE(mesh->SetTrianglesU16(badNarrow.data(), count, 0, false)) << count;
                }
                for (const std::string& error : Errors(log))
                    EXPECT_EQ(error, "Failed setting triangles. Some indices are referencing out of bounds vertices.");
                // The indices of the last accepted list must still be there, so the check has to
                // finish before the first value is written.
                EXPECT_EQ(EditedIndicesOf(*mesh, 0), std::vector<int>(wide.begin(), wide.end())) << "unchanged";
            }
        }
    }
}

// A coordinate that is NaN is passed over by the sub-mesh box, whichever index names it (the
// first one too) and however long the list, with positions alone and between other channels.
TEST_F(MeshTest, SubMeshBoundsPassOverNaNCoordinates)
{
    constexpr std::uint32_t kVertices = 40;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vector3f> positions;
    // The three divisors 5, 7 and 11 spread the NaNs differently per axis. Vertex 0 lacks only x,
    // while vertex 10 lacks both x and y and still has to count for z.
    for (std::uint32_t v = 0; v < kVertices; ++v)
        positions.emplace_back(v % 5 == 0 ? nan : static_cast<float>(v) - 20.0f, v % 7 == 3 ? nan : 0.5f * v,
                               v % 11 == 4 ? nan : -static_cast<float>(v % 9));
    for (bool withNormals : {false, true})
    {
        Mesh* mesh = MakeMesh();
        mesh->SetVertices(positions.data(), kVertices);
        if (withNormals)
        {
            // A second channel changes the distance between one position and the next, so a scan
            // that assumes tightly packed positions fails in this round.
            const std::vector<Vector3f> normals(kVertices, Vector3f(0, 0, 1));
            mesh->SetNormals(normals.data(), kVertices);
        }
        for (std::uint32_t count = 3; count <= 60; count += 3)
        {
            std::vector<std::uint32_t> wide(count);
            // 13 and 40 share no factor, so the first 40 entries name every vertex once, in jumps,
            // and longer lists start to repeat.
            for (std::uint32_t i = 0; i < count; ++i)
                wide[i] = (i * 13) % kVertices; // starts at vertex 0, whose x is NaN
            const std::vector<std::uint16_t> narrow(wide.begin(), wide.end());
            MinMaxAABB expected;
            for (std::uint32_t index : wide)
                expected.Encapsulate(positions[index]);
            for (bool sixteen : {true, false})
            {
                ASSERT_TRUE(sixteen ? mesh->SetTrianglesU16(narrow.data(), count, 0, false)
                                    : mesh->SetTrianglesU32(wide.data(), count, 0, false));
                // Plain comparison is enough here because each axis gets a number even from the
                // shortest list, 0 13 26: vertex 13 has all three coordinates, so no side of the
                // box is left without a value.
                EXPECT_EQ(mesh->GetSubMesh(0).localAABB, expected.ToAABB()) << count << " " << withNormals;
            }
        }
    }
}

// The sub-mesh box through the box of its vertex run (kept while the positions stay) against a
// plain walk of the indices, for lists that name every vertex of the run, lists that leave out a
// vertex on a face (or only one of two on it), ties, NaN and infinite coordinates, and a short list
// over a long run; each list set twice (the second time from the kept run) and recomputed on its own.
TEST_F(MeshTest, SubMeshBoundsThroughTheVertexRunMatchTheIndexedWalk)
{
    constexpr std::uint32_t kVertices = 300;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::uint32_t seed = 777;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    std::vector<Vector3f> spread;
    for (std::uint32_t v = 0; v < kVertices; ++v)
        spread.emplace_back(static_cast<float>(next() % 2000) - 1000.0f, static_cast<float>(next() % 50),
                            -static_cast<float>(next() % 700));
    // The largest x at vertex 150 alone, the smallest y at vertices 100 and 200 (ties).
    spread[150].x = 5000.0f;
    // The drawn y values lie between 0 and 49 and the x values between -1000 and 999, so -9 here
    // and 5000 above are certain to be the extremes.
    spread[100].y = -9.0f;
    spread[200].y = -9.0f;
    std::vector<Vector3f> odd = spread;
    for (std::uint32_t v = 0; v < kVertices; ++v)
    {
        // With no number on this axis the expected box itself may hold NaN there, which is why
        // this test compares through BitsOf.
        odd[v].z = nan; // an axis with no number at all
        if (v % 7 == 2)
            odd[v].x = nan;
    }
    // Both infinities on one axis leave its centre without a meaningful number too. The row that
    // leaves out vertices 77 and 123 brings y back to finite values while the run still contains
    // them.
    odd[77].y = inf;
    odd[123].y = -inf;
    std::vector<Vector3f> ends(kVertices, Vector3f(1, 2, 3));
    ends.front() = Vector3f(-4, -5, -6);
    ends.back() = Vector3f(4, 5, 6);

    // Both ends are included. The filling repeats a vertex already in the list, so the length
    // becomes a multiple of 3 without widening the run: 10 to 290 is 281 entries and gets one more
    // 10.
    const auto everyVertex = [](std::uint32_t from, std::uint32_t to) {
        std::vector<std::uint32_t> list;
        for (std::uint32_t v = from; v <= to; ++v)
            list.push_back(v);
        while (list.size() % 3 != 0)
            list.push_back(from);
        return list;
    };
    // The vertex is replaced by another one of the run rather than erased, which keeps the length
    // a multiple of 3. The run still spans the missing vertex, so the box of the run can be larger
    // than the box of the list.
    const auto without = [](std::vector<std::uint32_t> list, std::uint32_t left, std::uint32_t instead) {
        std::replace(list.begin(), list.end(), left, instead);
        return list;
    };
    std::vector<std::uint32_t> shuffled = everyVertex(10, 290);
    // Swaps each place with a drawn one at or below it, so the list is reordered but loses no
    // vertex.
    for (std::size_t i = shuffled.size() - 1; i > 0; --i)
        std::swap(shuffled[i], shuffled[next() % (i + 1)]);
    // Three more entries repeat vertices already named, so the list is longer than its run; 282 +
    // 3 = 285 is still a multiple of 3.
    shuffled.insert(shuffled.end(), {150, 150, 10});
    // Six indices stretch over all 300 vertices, so the box of the run says little about the box
    // of the list.
    const std::vector<std::uint32_t> sparse = {0, 299, 150, 5, 6, 7};

    struct Case
    {
        const char* name;
        // Points at one of the position vectors above, which have to outlive the cases.
        const std::vector<Vector3f>* positions;
        std::vector<std::uint32_t> indices;
    };
    // Leaving out vertex 150 must bring the largest x down from 5000. With vertex 100 gone, vertex
    // 200 still holds the smallest y at -9, so the box stays; with both gone it must shrink. These
    // rows catch a box of the run taken over without asking whether the list really reaches each
    // face.
    const std::vector<Case> cases = {
        {"every vertex in order", &spread, everyVertex(0, kVertices - 1)},
        {"every vertex of an inner run, shuffled and repeated", &spread, shuffled},
        {"the only vertex of the largest x left out", &spread, without(everyVertex(0, kVertices - 1), 150, 151)},
        {"one of two vertices of the smallest y left out", &spread, without(everyVertex(0, kVertices - 1), 100, 101)},
        {"both vertices of the smallest y left out", &spread,
         without(without(everyVertex(0, kVertices - 1), 100, 101), 200, 201)},
        {"NaN and infinite coordinates", &odd, everyVertex(0, kVertices - 1)},
        {"NaN and infinite coordinates, the infinite ones left out", &odd,
         without(without(everyVertex(0, kVertices - 1), 77, 78), 123, 124)},
        {"every face on the run's first and last vertices", &ends, everyVertex(0, kVertices - 1)},
        {"a short list over a long run", &spread, sparse},
    };
    for (bool withNormals : {false, true})
        for (const Case& c : cases)
        {
            Mesh* mesh = MakeMesh();
            mesh->SetVertices(c.positions->data(), kVertices);
            if (withNormals)
            {
                const std::vector<Vector3f> normals(kVertices, Vector3f(0, 0, 1));
                mesh->SetNormals(normals.data(), kVertices);
            }
            MinMaxAABB walked;
            for (std::uint32_t index : c.indices)
                walked.Encapsulate((*c.positions)[index]);
            const AABB expected = walked.ToAABB();
            const std::vector<std::uint16_t> narrow(c.indices.begin(), c.indices.end());
            const auto count = static_cast<std::uint32_t>(c.indices.size());
            for (int round = 0; round < 2; ++round)
            {
                // The 32-bit setter goes first and the 16-bit setter second, so what one entry
                // leaves behind is used by the other.
                ASSERT_TRUE(round == 0 ? mesh->SetTrianglesU32(c.indices.data(), count, 0, false)
                                       : mesh->SetTrianglesU16(narrow.data(), count, 0, false));
                EXPECT_EQ(BitsOf(mesh->GetSubMesh(0).localAABB), BitsOf(expected))
                    << c.name << " round " << round << " " << withNormals;
            }
            // Takes the box from the stored indices instead of the supplied array, and must reach
            // the same bits.
            mesh->RecalculateSubMeshBounds(0);
            EXPECT_EQ(BitsOf(mesh->GetSubMesh(0).localAABB), BitsOf(expected)) << c.name << " recomputed " << withNormals;
        }
}

// The kept run box is dropped by every way positions change: the same list set again gives the
// box of the new positions, and an index past the vertices is still refused without a change.
TEST_F(MeshTest, TheKeptRunBoxFollowsEveryChangeOfThePositions)
{
    constexpr std::uint32_t kVertices = 200;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t v = 0; v < kVertices; ++v)
        indices.push_back(v);
    // Brings the 200 indices to 201, a multiple of 3, without naming a new vertex.
    indices.push_back(0);
    const auto count = static_cast<std::uint32_t>(indices.size());
    // The two scales used below, 1 and 3, give clearly different boxes for the same indices, so a
    // box left over from the old positions cannot pass.
    const auto positionsScaledBy = [](float scale) {
        std::vector<Vector3f> positions;
        for (std::uint32_t v = 0; v < kVertices; ++v)
            positions.emplace_back(scale * std::sin(0.1f * v), scale * std::cos(0.37f * v), scale * (v % 13));
        return positions;
    };
    const auto boxOf = [&](const std::vector<Vector3f>& positions) {
        MinMaxAABB box;
        for (std::uint32_t index : indices)
            box.Encapsulate(positions[index]);
        return box.ToAABB();
    };
    const std::vector<Vector3f> first = positionsScaledBy(1.0f);
    const std::vector<Vector3f> second = positionsScaledBy(3.0f);

    // Each change ends with the same second positions in the mesh, so one expected box serves all
    // four.
    const std::vector<std::pair<const char*, std::function<void(Mesh&)>>> changes = {
        {"the same count of vertices set again", [&](Mesh& mesh) { mesh.SetVertices(second.data(), kVertices); }},
        {"written through the block after a resize",
         [&](Mesh& mesh) {
             // Neither the count nor the channels change, so nothing about the size of the block
             // hints that new positions are about to be written.
             mesh.ResizeVertices(kVertices, mesh.GetAvailableChannels());
             const VertexData& data = mesh.GetVertexData();
             StrideIterator<Vector3f> it = data.GetVector3Channel(kShaderChannelVertex);
             for (std::uint32_t v = 0; v < kVertices; ++v)
                 it[static_cast<int>(v)] = second[v];
             // The writes above go straight to memory, where the mesh cannot notice them. This
             // call reports the position channel, bit 1, as changed.
             mesh.SetChannelsDirty(1, false);
         }},
        {"cleared and set again",
         [&](Mesh& mesh) {
             mesh.Clear(true);
             mesh.SetVertices(second.data(), kVertices);
         }},
        {"copied from another mesh",
         [&](Mesh& mesh) {
             Mesh* source = MakeMesh();
             source->SetVertices(second.data(), kVertices);
             // The source has vertices but no triangles; the indices are set again after the
             // change in any case.
             mesh.CopyTransformed(*source, Matrix4x4f::identity);
         }},
    };
    for (bool withNormals : {false, true})
        for (const auto& [name, change] : changes)
        {
            Mesh* mesh = MakeMesh();
            mesh->SetVertices(first.data(), kVertices);
            if (withNormals)
            {
                const std::vector<Vector3f> normals(kVertices, Vector3f(0, 0, 1));
                mesh->SetNormals(normals.data(), kVertices);
            }
            ASSERT_TRUE(mesh->SetTrianglesU32(indices.data(), count, 0, false));
            // The second call finds the run box already kept, so an old box is certain to be in
            // place when the positions change.
            ASSERT_TRUE(mesh->SetTrianglesU32(indices.data(), count, 0, false));
            ASSERT_EQ(mesh->GetSubMesh(0).localAABB, boxOf(first)) << name;
            change(*mesh);
            ASSERT_TRUE(mesh->SetTrianglesU32(indices.data(), count, 0, false)) << name;
            EXPECT_EQ(mesh->GetSubMesh(0).localAABB, boxOf(second)) << name << " " << withNormals;

            std::vector<std::uint32_t> bad = indices;
            // The first index past the vertices, put in the middle of an otherwise good list whose
            // run box is already kept; having that box must not skip the range check.
            bad[count / 2] = kVertices;
            LogCapture log;
            EXPECT_FALSE(mesh->SetTrianglesU32(bad.data(), count, 0, false)) << name;
            EXPECT_EQ(Errors(log),
                      std::vector<std::string>{"Failed setting triangles. Some indices are referencing out of bounds vertices."});
            EXPECT_EQ(mesh->GetSubMesh(0).localAABB, boxOf(second)) << name;
            EXPECT_EQ(EditedIndicesOf(*mesh, 0), std::vector<int>(indices.begin(), indices.end())) << name;
        }
}

// Six sub-meshes over runs of their own (more than are kept at once), set in turn and
// recomputed together after the positions moved: each keeps the box of its own indices.
TEST_F(MeshTest, SubMeshesOverTheirOwnRunsKeepTheirOwnBoxes)
{
    constexpr std::uint32_t kSubMeshes = 6;
    constexpr std::uint32_t kRun = 90;
    constexpr std::uint32_t kVertices = kSubMeshes * kRun;
    // The x swing grows with the vertex number, so the runs get boxes of different sizes and a box
    // taken from the wrong run shows up.
    const auto positionsAt = [](float phase) {
        std::vector<Vector3f> positions;
        for (std::uint32_t v = 0; v < kVertices; ++v)
            positions.emplace_back(std::sin(phase + 0.2f * v) * v, std::cos(phase * v), static_cast<float>(v % 17) - phase);
        return positions;
    };
    std::vector<std::vector<std::uint32_t>> lists(kSubMeshes);
    // 7 and 90 share no factor, so each list names every vertex of its own run exactly once, out
    // of order: sub-mesh 1 starts with 90, 97, 104. The runs do not overlap.
    for (std::uint32_t i = 0; i < kSubMeshes; ++i)
        for (std::uint32_t v = 0; v < kRun; ++v)
            lists[i].push_back(i * kRun + (v * 7) % kRun);
    const auto expectBoxes = [&](const Mesh& mesh, const std::vector<Vector3f>& positions, const char* when) {
        for (std::uint32_t i = 0; i < kSubMeshes; ++i)
        {
            MinMaxAABB walked;
            for (std::uint32_t index : lists[i])
                walked.Encapsulate(positions[index]);
            EXPECT_EQ(mesh.GetSubMesh(i).localAABB, walked.ToAABB()) << when << " sub-mesh " << i;
        }
    };
    Mesh* mesh = MakeMesh();
    const std::vector<Vector3f> first = positionsAt(0.0f);
    mesh->SetVertices(first.data(), kVertices);
    mesh->SetSubMeshCount(kSubMeshes);
    // The second round comes back to each sub-mesh after the other five were set, so its kept box
    // may have made room for another by then.
    for (int round = 0; round < 2; ++round)
        for (std::uint32_t i = 0; i < kSubMeshes; ++i)
            ASSERT_TRUE(mesh->SetTrianglesU32(lists[i].data(), kRun, i, false));
    expectBoxes(*mesh, first, "set");
    const std::vector<Vector3f> second = positionsAt(1.5f);
    mesh->SetVertices(second.data(), kVertices);
    // Refreshes the box of every sub-mesh as well as that of the mesh; setting the positions is
    // not expected to have done so.
    mesh->RecalculateBounds();
    expectBoxes(*mesh, second, "recalculated");
}

// Clear takes away vertices, indices and weights. Its argument decides whether the channel layout
// stays, while bind poses and bounds survive either way.
TEST_F(MeshTest, ClearKeepsBindPosesAndBounds)
{
    Mesh* mesh = MakeMesh(4, {0, 1, 2, 0, 2, 3});
    const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
    const std::vector<BoneInfluence> skin(4, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    mesh->SetNormals(normals.data(), 4);
    mesh->SetBoneWeights(skin.data(), 4);
    mesh->SetBindposes(&Matrix4x4f::identity, 1);
    const AABB bounds = mesh->GetBounds();

    mesh->Clear(true);
    // The value 3 is the position bit and the normal bit together: the layout is kept although no
    // vertex is left.
    EXPECT_EQ(mesh->GetAvailableChannels(), 3u);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    // The normals serve as positions here, so the mesh gets four points at (0, 0, 1) and with them
    // a new box without extent.
    mesh->SetVertices(normals.data(), 4);
    mesh->SetTrianglesU16(std::vector<std::uint16_t>{0, 1, 2}.data(), 3, 0, false);
    mesh->Clear(false);
    EXPECT_EQ(mesh->GetAvailableChannels(), 0u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_TRUE(mesh->GetBoneWeights().empty());
    EXPECT_EQ(mesh->GetBindposes().size(), 1u);
    // The last Clear does not reset the bounds. They are those of the four points at (0, 0, 1),
    // not the ones saved at the start.
    EXPECT_NE(mesh->GetBounds(), bounds) << "the box of the last vertices set stays";
    EXPECT_EQ(mesh->GetBounds(), AABB(Vector3f(0, 0, 1), Vector3f(0, 0, 0)));
}

// Checks how four weights per vertex are reduced to two or one, and how the vertices are gathered
// into one box for each bind pose.
TEST_F(MeshTest, SkinInfluencesAndBoneBoxes)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    // Vertex 2 names bones outside the poses: nothing checks them on the way in.
    const BoneInfluence skin[3] = {{{0.6f, 0.2f, 0.2f, 0.0f}, {1, 0, 0, 0}},
                                   {{1.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
                                   {{0.5f, 0.5f, 0.0f, 0.0f}, {-3, 9, 0, 0}}};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    // The highest bone named by any vertex, taken as it stands even though no bind pose has been
    // set yet.
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 9);
    // Keeps the two strongest weights and scales them to a sum of 1: for vertex 0 that is 0.6 /
    // 0.8 = 0.75 and 0.2 / 0.8 = 0.25.
    const auto* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluences(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    // With one influence a vertex is just an int, the bone of its strongest weight: 0.6 on bone 1
    // for vertex 0.
    EXPECT_EQ(static_cast<const int*>(mesh->GetSkinInfluences(1))[0], 1);
    // Four influences are the stored form, so the getter returns the array itself and not a copy.
    // Three is not a supported count and gives null.
    EXPECT_EQ(mesh->GetSkinInfluences(4), mesh->GetBoneWeights().data());
    EXPECT_EQ(mesh->GetSkinInfluences(3), nullptr);

    Matrix4x4f poses[2];
    poses[1].SetTranslate(Vector3f(10, 0, 0));
    mesh->SetBindposes(poses, 2);
    // The number of boxes follows the two bind poses, not the highest bone index 9, so bones -3
    // and 9 get no box.
    const MeshArray<MinMaxAABB>& boxes = mesh->GetCachedBonesBounds();
    ASSERT_EQ(boxes.size(), 2u);
    // Bone 0: vertices 0 (weight 0.2) and 1; bone 1: vertex 0 moved by its pose.
    EXPECT_EQ(boxes[0].GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(boxes[0].GetMax(), Vector3f(1, 1, 0));
    EXPECT_EQ(boxes[1].GetMin(), Vector3f(10, 0, 0));
    EXPECT_EQ(boxes[1].GetMax(), Vector3f(10, 0, 0));
}

// Recomputes normals for one triangle, then copies the mesh through a matrix with an uneven scale,
// where points and normals have to be transformed differently.
TEST_F(MeshTest, NormalsAndTransformedCopies)
{
    Mesh* mesh = MakeMesh();
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), which is the normal
    // expected at each corner.
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3);
    const std::uint16_t triangle[3] = {0, 1, 2};
    mesh->SetTrianglesU16(triangle, 3, 0, false);
    mesh->RecalculateNormals();
    std::vector<Vector3f> normals(3);
    mesh->GetNormals(normals.data());
    for (const Vector3f& normal : normals)
        EXPECT_EQ(normal, Vector3f(0, 0, 1));

    // The first normal has unit length and leans between x and y, so the scale turns it. The zero
    // normals test what happens when there is no length to divide by.
    const Vector3f slanted[3] = {{0.6f, 0.8f, 0}, {0, 0, 0}, {0, 0, 0}};
    mesh->SetNormals(slanted, 3);
    const Vector4f tangents[3] = {{0.6f, 0.8f, 0, -1}, {1, 0, 0, 1}, {0, 0, 0, 1}};
    mesh->SetTangents(tangents, 3);
    const ColorRGBA32 colors[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    mesh->SetColors32(colors, 3);
    mesh->SetBindposes(&Matrix4x4f::identity, 1);

    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(1, 2, 1));
    // Row 0, column 3 is the x part of the translation. A point is scaled first and then moved:
    // (0, 1, 0) becomes (0, 2, 0) and ends at (5, 2, 0).
    matrix.Get(0, 3) = 5.0f;
    Mesh* copy = MakeMesh();
    copy->CopyTransformed(*mesh, matrix);
    std::vector<float> points(9);
    copy->GetVertices(points.data());
    EXPECT_EQ(points, (std::vector<float>{5, 0, 0, 6, 0, 0, 5, 2, 0}));
    // The inverse transpose of diag(1, 2, 1) halves y: (0.6, 0.4, 0) normalised.
    Matrix3x3f normalMatrix(matrix);
    normalMatrix.InvertTranspose();
    // (0.6, 0.4, 0) has a length of about 0.721, so the result is about (0.832, 0.555, 0);
    // multiplying by the matrix itself would have tilted the normal the other way, towards y.
    const Vector3f expected = NormalizeVector3(normalMatrix.MultiplyVector3(slanted[0]));
    std::vector<Vector3f> copiedNormals(3);
    copy->GetNormals(copiedNormals.data());
    EXPECT_NEAR(copiedNormals[0].x, expected.x, 1e-6f);
    EXPECT_NEAR(copiedNormals[0].y, expected.y, 1e-6f);
    EXPECT_EQ(copiedNormals[1], Vector3f(0, 0, 0)) << "too short to normalise";
    std::vector<Vector4f> copiedTangents(3);
    copy->GetTangents(copiedTangents.data());
    // The first tangent has the same direction as the first normal, so the same expected value
    // serves for both. Its w only carries a sign and passes through untouched.
    EXPECT_NEAR(copiedTangents[0].x, expected.x, 1e-6f);
    EXPECT_EQ(copiedTangents[0].w, -1.0f);
    std::vector<ColorRGBA32> copiedColors(3);
    copy->GetColors32(copiedColors.data());
    EXPECT_EQ(copiedColors[2], colors[2]);
    EXPECT_EQ(EditedIndicesOf(*copy, 0), (std::vector<int>{0, 1, 2}));
    // The box is taken from the source as it stands, not moved or scaled by the matrix, and the
    // bind pose of the source is not copied.
    EXPECT_EQ(copy->GetBounds(), mesh->GetBounds());
    EXPECT_TRUE(copy->GetBindposes().empty());
}

TEST_F(MeshTest, OptimizeTurnsOneStripListsIntoStrips)
{
    // A 2x1 grid of quads: four triangles that join into one strip.
    Mesh* mesh = MakeMesh(6, {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5});
    GeometryIntList before = TempList();
    mesh->GetTriangles(before);
    mesh->Optimize();
    ASSERT_EQ(mesh->GetSubMesh(0).isTriStrip, 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 4u);
    GeometryIntList after = TempList();
    mesh->GetTriangles(after);
    // Sizes are compared rather than contents, because joining into a strip may reorder the
    // triangles and turn their corners; four triangles still unroll to 12 indices.
    EXPECT_EQ(after.size(), before.size());
}

// Follows the order of destruction: component users get the delete message, intermediate users are
// detached, and the vertex buffer is given back to the device after that.
TEST_F(MeshTest, DestroyingTellsUsersBeforeTheBufferGoes)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    TestComponent* first = AddUser(*mesh);
    TestComponent* second = AddUser(*mesh);
    // A handler that unlinks another user does not break the walk.
    first->onMessage = [&](RecordingComponent&, int) { NodeOf(second).RemoveFromList(); };
    RecordingIntermediateRenderer intermediate;
    intermediate.mesh = mesh;
    mesh->AddIntermediateUser(intermediate.GetMeshNode());
    // Starts at -1 so that a callback that never runs cannot be taken for one that saw no
    // deletion.
    int deletesSeen = -1;
    // Counts the DeleteVBO calls at the moment the renderer is told; zero means that the buffer
    // still existed then.
    intermediate.onDestroyed = [&] { deletesSeen = m_Device.CountSlot(GfxSlot::DeleteVBO); };
    mesh->SetBatchHandle(42);
    // Drops the device calls made while the mesh was built, so the list below holds those of the
    // destruction alone.
    m_Device.ClearCalls();

    Forget(mesh);
    DestroySingleObject(mesh);
    EXPECT_EQ(first->received, (std::vector<int>{kOnDidModifyMeshDelete.messageID}));
    // The first user's handler took the second one off the list during the walk, so the message
    // must not reach it any more.
    EXPECT_TRUE(second->received.empty());
    EXPECT_EQ(intermediate.mesh, nullptr);
    EXPECT_EQ(deletesSeen, 0);
    EXPECT_FALSE(intermediate.GetMeshNode().IsInList());
    const std::vector<int> slots = m_Device.GetSlots();
    EXPECT_EQ(slots, (std::vector<int>{GfxSlot::DeviceHookD, GfxSlot::DeleteVBO}));
    // The second call is the DeleteVBO one, and it must name the very buffer object this mesh was
    // using.
    EXPECT_EQ(m_Device.GetCalls()[1].pointers, std::vector<const void*>{&m_VBO});
}
