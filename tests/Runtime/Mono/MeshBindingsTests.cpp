/*
 * Calls the managed Mesh members through Mono and checks the value read back, the state of the
 * native Mesh, and how often a text was logged. Each test builds a MeshWorld and a LogCapture
 * inside a fresh-process body, makes managed meshes with NewMesh or MeshWith, and reaches the
 * native side with NativeMesh. Bad input is expected to log a text and leave the mesh as it was,
 * while a destroyed mesh is expected to raise System.NullReferenceException. Log counts add up
 * through a test body, so one more refused call shifts the totals checked further down.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector4f.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/MeshTestWorld.h"

namespace
{
using MeshTest::MeshWorld;
using MeshTest::NativeMesh;
using MeshTest::Outcome;

const char kTooLarge[] = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
// Depends on the highest index in use: with triangle {0, 1, 2} and 4 vertices, an array of 2 is
// refused because index 2 needs at least 3.
const char kTooSmall[] = "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
                         "by the triangles array.";
// Covers a negative sub-mesh and one equal to the count. With one sub-mesh, 1 and -1 are refused;
// once the count is 0, so is sub-mesh 0.
const char kSubMeshBounds[] = "Failed setting triangles. Submesh index is out of bounds.";
const char kMultipleOf3[] = "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.";
// Valid indices run from 0 to the vertex count minus 1, so with 4 vertices 3 passes and 4 fails,
// in lists and strips alike.
const char kIndexBounds[] = "Failed setting triangles. Some indices are referencing out of bounds vertices.";
// The getters log this and return an empty array. Asking a list sub-mesh for its strip also
// returns an empty array, but without this text.
const char kGetBounds[] = "Failed getting triangles. Submesh index is out of bounds.";

// Takes the channel name used in the log, which can differ from the setter's: set_colors32 reports
// "colors".
std::string OutOfBounds(const char* channel)
{
    return std::string("Mesh.") + channel +
           " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
}

// Must match the managed Bounds byte for byte: it is filled by memcpy from an unboxed result and
// passed by address to set_bounds, so a moved or added field would shift what both sides read.
struct Bounds
{
    Vector3f center;
    // Half the size, not the full size: x from 0 to 2 gives centre 1 and extent 1.
    Vector3f extents;
};

// Must match the managed BoneWeight: four floats, then four ints, 32 bytes with no padding.
// SkinDataAndBoneWeightValues asserts that element size before it copies arrays of these and
// compares them with memcmp.
struct BoneWeightRecord
{
    float weight[4];
    int bone[4];
};

// The blocks depend on their order, since they build on the vertices and channels left by the ones
// before. The square spans 0 to 2 in x and y, so centre and extents are both (1, 1, 0). Moving 4
// vertices to x 10..12 leaves that centre stale; going to 3 vertices gives (11, 1, 0). The test
// then goes back to 4 vertices because the normals, uv and colour arrays that follow have 4
// entries and would otherwise be refused.
TEST(MeshBindings, ConstructorChannelsAndCopies)
{
    // The whole body is a macro argument. Braces do not protect commas there, so the macro has to
    // take a variable number of arguments, and preprocessor directives must stay out of the body.
    // For the colours, 2 clamps to 255, -1 to 0, and 0.5 * 255 = 127.5 rounds to 128, so
    // get_colors returns about 0.502 instead of 0.5. RecalculateBounds ends at (1, 1, 0) again
    // because the square was set once more after Clear(false).
    EXPECT_IN_FRESH_PROCESS({
        MeshWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        MonoObject* mesh = w.NewMesh();
        Mesh* native = NativeMesh(mesh);
        ASSERT_NE(native, nullptr);
        EXPECT_LT(native->GetInstanceID(), 0);
        EXPECT_EQ(native->GetVertexCount(), 0u);
        EXPECT_EQ(native->GetSubMeshCount(), 1u);
        EXPECT_EQ(w.Call(mesh, "get_subMeshCount()").Int(), 1);
        // Absent channels read as empty arrays, never null.
        EXPECT_TRUE(w.Get<Vector3f>(mesh, "get_normals()").empty());
        EXPECT_TRUE(w.Get<ColorRGBA32>(mesh, "get_colors32()").empty());
        EXPECT_TRUE(w.Get<BoneWeightRecord>(mesh, "get_boneWeights()").empty());

        const std::vector<Vector3f> four = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(four));
        EXPECT_EQ(w.Call(mesh, "get_vertexCount()").Int(), 4);
        Bounds bounds{};
        const Outcome got = w.Call(mesh, "get_bounds()");
        ASSERT_FALSE(got.Raised());
        std::memcpy(&bounds, mono_object_unbox(got.result), sizeof(bounds));
        EXPECT_EQ(bounds.center, Vector3f(1, 1, 0));
        EXPECT_EQ(bounds.extents, Vector3f(1, 1, 0));

        // An equal count keeps the bounds; a different count follows the positions.
        const std::vector<Vector3f> moved = {{10, 0, 0}, {12, 0, 0}, {12, 2, 0}, {10, 2, 0}};
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(moved));
        EXPECT_EQ(native->GetBounds().m_Center, Vector3f(1, 1, 0));
        const std::vector<Vector3f> three = {{10, 0, 0}, {12, 0, 0}, {12, 2, 0}};
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(three));
        EXPECT_EQ(native->GetBounds().m_Center, Vector3f(11, 1, 0));
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(four));

        // A wrong length names the channel; null keeps what is there.
        const std::vector<Vector3f> up = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        w.Set(mesh, "set_normals(TovakEngine.Vector3[])", w.Vectors(up));
        w.Set(mesh, "set_normals(TovakEngine.Vector3[])", w.Vectors({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}));
        EXPECT_EQ(log.Count(OutOfBounds("normals")), 1u);
        w.Set(mesh, "set_normals(TovakEngine.Vector3[])", nullptr);
        EXPECT_EQ(w.Get<Vector3f>(mesh, "get_normals()"), up);
        struct Case
        {
            const char* setter;
            const char* name;
            MonoClass* klass;
            size_t size;
        };
        const Case wrongLength[] = {
            {"set_tangents(TovakEngine.Vector4[])", "tangents", w.Class("Vector4"), 16},
            {"set_uv(TovakEngine.Vector2[])", "uv", w.Class("Vector2"), 8},
            {"set_uv2(TovakEngine.Vector2[])", "uv2", w.Class("Vector2"), 8},
            {"set_colors(TovakEngine.Color[])", "colors", w.Class("Color"), 16},
            {"set_colors32(TovakEngine.Color32[])", "colors", w.Class("Color32"), 4},
        };
        for (const Case& c : wrongLength)
        {
            // Read again for each row because set_colors and set_colors32 share the "colors" text:
            // the first takes its count from 0 to 1, the second from 1 to 2.
            const size_t before = log.Count(OutOfBounds(c.name));
            w.Set(mesh, c.setter, mono_array_new(w.world.Domain(), c.klass, 2));
            EXPECT_EQ(log.Count(OutOfBounds(c.name)), before + 1) << c.setter;
        }
        EXPECT_FALSE(native->GetVertexData().HasChannel(kShaderChannelTangent));

        // uv1 and uv2 are one channel.
        const std::vector<Vector2f> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        EXPECT_FALSE(w.Call(mesh, "set_uv1(TovakEngine.Vector2[])", {w.Vectors2(uvs)}).Raised());
        EXPECT_EQ(w.Get<Vector2f>(mesh, "get_uv2()"), uvs);
        EXPECT_TRUE(w.Get<Vector2f>(mesh, "get_uv()").empty());

        // Float colours are clamped and rounded on the way in and read back as bytes.
        const std::vector<ColorRGBAf> colors(4, ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f));
        w.Set(mesh, "set_colors(TovakEngine.Color[])", w.Array(w.Class("Color"), colors));
        const std::vector<ColorRGBA32> bytes = w.Get<ColorRGBA32>(mesh, "get_colors32()");
        ASSERT_EQ(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], ColorRGBA32(255, 0, 128, 255));
        EXPECT_FLOAT_EQ(w.Get<ColorRGBAf>(mesh, "get_colors()")[3].b, 128.0f / 255.0f);

        // A getter's array is a copy.
        MonoArray* copy = w.Call(mesh, "get_vertices()").Array();
        mono_array_get(copy, Vector3f, 0) = Vector3f(99, 99, 99);
        EXPECT_EQ(w.Get<Vector3f>(mesh, "get_vertices()")[0], Vector3f(0, 0, 0));
        MonoArray* first = w.Call(mesh, "get_vertices()").Array();
        EXPECT_NE(first, w.Call(mesh, "get_vertices()").Array());

        // Grown vertices get zero normals and white colours.
        std::vector<Vector3f> six = four;
        six.push_back({5, 5, 0});
        six.push_back({6, 6, 0});
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(six));
        EXPECT_EQ(w.Get<Vector3f>(mesh, "get_normals()")[5], Vector3f(0, 0, 0));
        EXPECT_EQ(w.Get<ColorRGBA32>(mesh, "get_colors32()")[5], ColorRGBA32(255, 255, 255, 255));

        // Clear keeps the layout; Clear(false) drops it.
        EXPECT_FALSE(w.Call(mesh, "Clear()").Raised());
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(four));
        EXPECT_EQ(w.Get<Vector3f>(mesh, "get_normals()").size(), 4u);
        MonoBoolean keep = 0;
        EXPECT_FALSE(w.Call(mesh, "Clear(bool)", {&keep}).Raised());
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(four));
        EXPECT_TRUE(w.Get<Vector3f>(mesh, "get_normals()").empty());

        // Normals are computed from the triangles; bounds set by hand stay until recalculated.
        w.Set(mesh, "set_triangles(int[])", w.Ints({0, 1, 2, 0, 2, 3}));
        EXPECT_FALSE(w.Call(mesh, "RecalculateNormals()").Raised());
        const std::vector<Vector3f> normals = w.Get<Vector3f>(mesh, "get_normals()");
        ASSERT_EQ(normals.size(), 4u);
        EXPECT_NEAR(std::fabs(normals[0].z), 1.0f, 1e-5f);
        Bounds box{{5, 5, 5}, {1, 1, 1}};
        EXPECT_FALSE(w.Call(mesh, "set_bounds(TovakEngine.Bounds)", {&box}).Raised());
        EXPECT_EQ(native->GetBounds().m_Center, Vector3f(5, 5, 5));
        EXPECT_FALSE(w.Call(mesh, "RecalculateBounds()").Raised());
        EXPECT_EQ(native->GetBounds().m_Center, Vector3f(1, 1, 0));
    });
}

// The totals add up over the body. kIndexBounds reaches 6: four list rows and one strip row of the
// table, then the SetTrianglesDontRebuildCollisionTriangles call with -1. kSubMeshBounds reaches
// 4: three rows, then SetTriangles on sub-mesh 0 while the count is 0. kGetBounds reaches 2, from
// GetTriangles(-1) and GetTriangleStrip(1). A new row in the table changes these numbers.
TEST(MeshBindings, VertexLimitsAndIndexChecks)
{
    // A strip makes one triangle from each index after the second and flips every other one to
    // keep the winding: {0, 1, 2, 3} gives (0, 1, 2) and (2, 1, 3), so 4 stored indices read back
    // as 6. With several sub-meshes get_triangles joins them in order, which is how {0, 1, 2} and
    // {1, 2, 3} become {0, 1, 2, 1, 2, 3}. The vertex count must be back at 4 before the table
    // runs, since its rows treat 4 as the first bad index.
    EXPECT_IN_FRESH_PROCESS({
        MeshWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        MonoObject* mesh = w.MeshWith(4, {0, 1, 2});
        Mesh* native = NativeMesh(mesh);

        // 65536 is refused (the text says 65000); 65535 is accepted.
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(std::vector<Vector3f>(65536)));
        EXPECT_EQ(log.Count(kTooLarge), 1u);
        EXPECT_EQ(native->GetVertexCount(), 4u);
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(std::vector<Vector3f>(65535)));
        EXPECT_EQ(native->GetVertexCount(), 65535u);
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(std::vector<Vector3f>(4)));

        // Shrinking below a used index is refused until the triangles go.
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(std::vector<Vector3f>(2)));
        EXPECT_EQ(log.Count(kTooSmall), 1u);
        EXPECT_EQ(native->GetVertexCount(), 4u);
        w.Set(mesh, "set_triangles(int[])", w.Ints({}));
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(std::vector<Vector3f>(2)));
        EXPECT_EQ(native->GetVertexCount(), 2u);
        w.Set(mesh, "set_vertices(TovakEngine.Vector3[])", w.Vectors(std::vector<Vector3f>(4)));

        // Index setters: each case logs its text and changes nothing.
        int zero = 0;
        int one = 1;
        int minusOne = -1;
        struct Case
        {
            const char* member;
            // The bad index is tried at the front and at the back, as a negative, and as 65536,
            // which would become 0 and pass if it were cut to 16 bits before the check.
            std::vector<int> indices;
            // Points to one of the locals above, because Mono takes value type arguments by
            // address; those locals must live until the loop ends.
            int* subMesh;
            const char* text;
        };
        const Case refused[] = {
            {"SetTriangles(int[],int)", {0, 1, 2, 3}, &zero, kMultipleOf3},
            {"SetTriangles(int[],int)", {0, 1, 4}, &zero, kIndexBounds},
            {"SetTriangles(int[],int)", {4, 0, 1}, &zero, kIndexBounds},
            {"SetTriangles(int[],int)", {0, 1, -1}, &zero, kIndexBounds},
            {"SetTriangles(int[],int)", {0, 1, 65536}, &zero, kIndexBounds},
            {"SetTriangles(int[],int)", {0, 1, 2}, &one, kSubMeshBounds},
            {"SetTriangles(int[],int)", {0, 1, 2}, &minusOne, kSubMeshBounds},
            {"SetTriangleStrip(int[],int)", {0, 1, -1, 2}, &zero, kIndexBounds},
            {"SetTriangleStrip(int[],int)", {0, 1, 2}, &minusOne, kSubMeshBounds},
        };
        w.Set(mesh, "set_triangles(int[])", w.Ints({0, 1, 2}));
        for (const Case& c : refused)
        {
            const size_t before = log.Count(c.text);
            EXPECT_FALSE(w.Call(mesh, c.member, {w.Ints(c.indices), c.subMesh}).Raised());
            EXPECT_EQ(log.Count(c.text), before + 1) << c.member << " " << c.indices.size();
            // {0, 1, 2} was set just before the loop, so reading it back shows that a refused
            // array left no partial write, even where the bad index comes last.
            EXPECT_EQ(w.Get<int>(mesh, "get_triangles()"), std::vector<int>({0, 1, 2}));
        }
        MonoBoolean strip = 1;
        EXPECT_FALSE(w.Call(mesh, "SetTrianglesDontRebuildCollisionTriangles(int[],bool,int)",
                            {w.Ints({0, 1, -1}), &strip, &zero})
                         .Raised());
        EXPECT_EQ(log.Count(kIndexBounds), 6u);

        // A strip takes any length and reads back converted; a list has no strip.
        EXPECT_FALSE(w.Call(mesh, "SetTriangleStrip(int[],int)", {w.Ints({0, 1, 2, 3}), &zero}).Raised());
        EXPECT_EQ(w.Get<int>(mesh, "GetTriangleStrip(int)", {&zero}), std::vector<int>({0, 1, 2, 3}));
        EXPECT_EQ(w.Get<int>(mesh, "get_triangles()"), std::vector<int>({0, 1, 2, 2, 1, 3}));
        EXPECT_EQ(w.Get<int>(mesh, "GetTriangles(int)", {&zero}), std::vector<int>({0, 1, 2, 2, 1, 3}));
        EXPECT_FALSE(w.Call(mesh, "SetTrianglesDontRebuildCollisionTriangles(int[],bool,int)",
                            {w.Ints({3, 2, 1}), &strip, &zero})
                         .Raised());
        EXPECT_TRUE(native->GetSubMesh(0).isTriStrip);
        w.Set(mesh, "set_triangles(int[])", w.Ints({0, 1, 2}));
        EXPECT_TRUE(w.Get<int>(mesh, "GetTriangleStrip(int)", {&zero}).empty());
        EXPECT_TRUE(w.Get<int>(mesh, "GetTriangles(int)", {&minusOne}).empty());
        EXPECT_TRUE(w.Get<int>(mesh, "GetTriangleStrip(int)", {&one}).empty());
        EXPECT_EQ(log.Count(kGetBounds), 2u);

        // Sub-mesh counts: more appends empty ones, 0 drops all, negative is refused.
        int three = 3;
        EXPECT_FALSE(w.Call(mesh, "set_subMeshCount(int)", {&three}).Raised());
        EXPECT_FALSE(w.Call(mesh, "SetTriangles(int[],int)", {w.Ints({1, 2, 3}), &one}).Raised());
        EXPECT_EQ(w.Get<int>(mesh, "get_triangles()"), std::vector<int>({0, 1, 2, 1, 2, 3}));
        EXPECT_EQ(w.Get<int>(mesh, "GetTriangles(int)", {&one}), std::vector<int>({1, 2, 3}));
        EXPECT_FALSE(w.Call(mesh, "set_subMeshCount(int)", {&minusOne}).Raised());
        EXPECT_EQ(log.Count("Mesh.subMeshCount can not be negative (-1)."), 1u);
        EXPECT_EQ(native->GetSubMeshCount(), 3u);
        EXPECT_FALSE(w.Call(mesh, "set_subMeshCount(int)", {&one}).Raised());
        EXPECT_EQ(w.Get<int>(mesh, "get_triangles()"), std::vector<int>({0, 1, 2}));
        EXPECT_FALSE(w.Call(mesh, "set_subMeshCount(int)", {&zero}).Raised());
        EXPECT_TRUE(w.Get<int>(mesh, "get_triangles()").empty());
        EXPECT_FALSE(w.Call(mesh, "SetTriangles(int[],int)", {w.Ints({0, 1, 2}), &zero}).Raised());
        EXPECT_EQ(log.Count(kSubMeshBounds), 4u);
        w.Set(mesh, "set_triangles(int[])", w.Ints({0, 1, 2}));
        EXPECT_EQ(w.Call(mesh, "get_subMeshCount()").Int(), 1);

        // Optimize turns a list into a strip with the same triangles.
        w.Set(mesh, "set_triangles(int[])", w.Ints({0, 1, 2, 2, 1, 3}));
        EXPECT_FALSE(w.Call(mesh, "Optimize()").Raised());
        EXPECT_TRUE(native->GetSubMesh(0).isTriStrip);
        EXPECT_EQ(native->GetSubMesh(0).triangleCount, 2u);
    });
}

// The mesh has 2 vertices, so 3 weights are refused, while 3 bind poses are accepted because their
// number is not tied to the vertices. Null also acts differently by member: set_boneWeights(null)
// empties the weights, whereas set_normals(null) keeps the normals. The second half needs no mesh
// and calls BoneWeight members on plain records. Floats near 0.5 are about 6e-8 apart, so adding
// 1e-6 really changes the stored weight that Equals sees.
TEST(MeshBindings, SkinDataAndBoneWeightValues)
{
    // The expected hash, worked through: the bones give -7 ^ 20 ^ -3 ^ -2 = -18, since -9 >> 2 is
    // -3 and -3 >> 1 is -2. The weights give 0xD0000000 for 0.25, 0 for -0, 0x07FC0000 for NaN and
    // 0x07F80000 for 1.5, together 0xD0040000. Both parts combine to 0x2FFBFFEE. A right shift
    // that filled with zeros would give another value, so the negative bones must stay in the
    // sample.
    EXPECT_IN_FRESH_PROCESS({
        MeshWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        MonoObject* mesh = w.MeshWith(2, {});
        const std::vector<BoneWeightRecord> weights = {{{1, 0, 0, 0}, {3, 0, 0, 0}},
                                                       {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}};
        MonoClass* boneWeight = w.Class("BoneWeight");
        ASSERT_EQ(mono_class_array_element_size(boneWeight), 32);
        w.Set(mesh, "set_boneWeights(TovakEngine.BoneWeight[])", w.Array(boneWeight, weights));
        const std::vector<BoneWeightRecord> back = w.Get<BoneWeightRecord>(mesh, "get_boneWeights()");
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(std::memcmp(back.data(), weights.data(), sizeof(BoneWeightRecord) * 2), 0);
        w.Set(mesh, "set_boneWeights(TovakEngine.BoneWeight[])", w.Array(boneWeight, std::vector<BoneWeightRecord>(3)));
        EXPECT_EQ(log.Count("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                            "Mesh.vertices array."),
                  1u);
        EXPECT_EQ(w.Get<BoneWeightRecord>(mesh, "get_boneWeights()").size(), 2u);
        w.Set(mesh, "set_boneWeights(TovakEngine.BoneWeight[])", nullptr);
        EXPECT_TRUE(w.Get<BoneWeightRecord>(mesh, "get_boneWeights()").empty());

        // Bind poses are stored unchecked, one 64-byte matrix each.
        std::vector<Matrix4x4f> poses(3);
        poses[1].Get(0, 3) = 7.0f;
        w.Set(mesh, "set_bindposes(TovakEngine.Matrix4x4[])", w.Array(w.Class("Matrix4x4"), poses));
        const std::vector<Matrix4x4f> posesBack = w.Get<Matrix4x4f>(mesh, "get_bindposes()");
        ASSERT_EQ(posesBack.size(), 3u);
        EXPECT_EQ(posesBack[1].Get(0, 3), 7.0f);

        // The hash against a hand computation: negative indices shift in sign bits; -0 and NaN
        // hash as 0 and 0x7FC00000.
        const auto bits = [](float f) -> std::int32_t {
            // -0.0f == 0.0f holds, so this catches both zeros. Without it -0 would give
            // 0x80000000, and records that Equals calls equal would hash apart.
            if (f == 0.0f)
                return 0;
            // NaN has many bit patterns and is unequal to itself, so it needs isnan and one fixed
            // result.
            if (std::isnan(f))
                return 0x7FC00000;
            std::int32_t b;
            // Copies the bits without the aliasing problem of a pointer cast: 0.25f gives
            // 0x3E800000.
            std::memcpy(&b, &f, 4);
            return b;
        };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const BoneWeightRecord record = {{0.25f, -0.0f, nan, 1.5f}, {-7, 5, -9, -3}};
        const std::int32_t expected = record.bone[0] ^ (record.bone[1] << 2) ^ (record.bone[2] >> 2) ^
                                      (record.bone[3] >> 1) ^ (bits(record.weight[0]) << 5) ^
                                      (bits(record.weight[1]) << 4) ^ (bits(record.weight[2]) >> 4) ^
                                      (bits(record.weight[3]) >> 3);
        // Instance members of a value type are invoked on the unboxed value.
        const auto self = [](BoneWeightRecord& value) { return reinterpret_cast<MonoObject*>(&value); };
        BoneWeightRecord hashed = record;
        EXPECT_EQ(w.world.Call("TovakEngine.BoneWeight:GetHashCode()", self(hashed)).Int(), expected);

        // Weights 1e-6 apart: == but not Equals; other bones: neither.
        BoneWeightRecord a = {{0.5f, 0.25f, 0.25f, 0}, {1, 2, 3, 0}};
        BoneWeightRecord b = a;
        b.weight[0] += 1e-6f;
        BoneWeightRecord c = a;
        c.bone[3] = 4;
        const std::string equality = "TovakEngine.BoneWeight:op_Equality(TovakEngine.BoneWeight,TovakEngine.BoneWeight)";
        const std::string inequality =
            "TovakEngine.BoneWeight:op_Inequality(TovakEngine.BoneWeight,TovakEngine.BoneWeight)";
        EXPECT_TRUE(w.world.Call(equality, nullptr, {&a, &b}).Bool());
        EXPECT_FALSE(w.world.Call(inequality, nullptr, {&a, &b}).Bool());
        EXPECT_FALSE(w.world.Call(equality, nullptr, {&a, &c}).Bool());
        MonoObject* boxedB = mono_value_box(w.world.Domain(), boneWeight, &b);
        MonoObject* boxedSame = mono_value_box(w.world.Domain(), boneWeight, &a);
        EXPECT_FALSE(w.world.Call("TovakEngine.BoneWeight:Equals(object)", self(a), {boxedB}).Bool());
        EXPECT_TRUE(w.world.Call("TovakEngine.BoneWeight:Equals(object)", self(a), {boxedSame}).Bool());
        EXPECT_FALSE(w.world.Call("TovakEngine.BoneWeight:Equals(object)", self(a), {w.world.String("x")}).Bool());
        // Values Equals calls equal hash alike.
        BoneWeightRecord z = a;
        z.weight[3] = -0.0f;
        MonoObject* boxedZ = mono_value_box(w.world.Domain(), boneWeight, &z);
        EXPECT_TRUE(w.world.Call("TovakEngine.BoneWeight:Equals(object)", self(a), {boxedZ}).Bool());
        EXPECT_EQ(w.world.Call("TovakEngine.BoneWeight:GetHashCode()", self(a)).Int(),
                  w.world.Call("TovakEngine.BoneWeight:GetHashCode()", self(z)).Int());
    });
}

// The records are a (3 vertices), null, a destroyed mesh and b (4 vertices). The result has 3 + 4
// = 7 vertices, and b's {1, 2, 3} is moved up by 3 to {4, 5, 6}. The null and destroyed records
// ask for sub-mesh 5, yet nothing is logged, so they are skipped before that index counts. Without
// merging there are 2 sub-meshes, one for each usable record. Vertex 1 of a is (1, 1, 0) and lands
// at z = 3 only while matrices are applied.
TEST(MeshBindings, CombineMeshesReadsManagedRecords)
{
    // The calls share one target and replace its content, so the count stays at 7 instead of
    // growing. Mesh a has just sub-mesh 0, which is why refilling record 0 with sub-mesh 1 is
    // refused. The null array adds no log line, as the final total of 1 confirms.
    EXPECT_IN_FRESH_PROCESS({
        MeshWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        MonoObject* a = w.MeshWith(3, {0, 1, 2});
        MonoObject* b = w.MeshWith(4, {1, 2, 3});
        MonoObject* target = w.NewMesh();
        MonoObject* gone = w.MeshWith(3, {0, 1, 2});
        DestroySingleObject(NativeMesh(gone));

        // The records are filled through their managed setters, as a script fills them.
        MonoClass* klass = w.Class("CombineInstance");
        MonoArray* combine = mono_array_new(w.world.Domain(), klass, 4);
        const int size = mono_class_array_element_size(klass);
        const auto fill = [&](MonoArray* array, int i, MonoObject* mesh, int subMesh, const Matrix4x4f& matrix) {
            // Address of the element inside the array. Calling the setter on a boxed copy would
            // change the copy and leave the array untouched.
            MonoObject* element = reinterpret_cast<MonoObject*>(mono_array_addr_with_size(array, size, i));
            Matrix4x4f copy = matrix;
            // The mesh is a reference type, so the object pointer itself is the argument, null
            // included; subMesh and copy are value types and go in by address.
            EXPECT_FALSE(w.world.Call("TovakEngine.CombineInstance:set_mesh(TovakEngine.Mesh)", element, {mesh}).Raised());
            EXPECT_FALSE(w.world.Call("TovakEngine.CombineInstance:set_subMeshIndex(int)", element, {&subMesh}).Raised());
            EXPECT_FALSE(w.world.Call("TovakEngine.CombineInstance:set_transform(TovakEngine.Matrix4x4)", element, {&copy})
                             .Raised());
        };
        Matrix4x4f moved;
        moved.SetTranslate(Vector3f(0, 0, 3));
        fill(combine, 0, a, 0, moved);
        fill(combine, 1, nullptr, 5, Matrix4x4f());
        fill(combine, 2, gone, 5, Matrix4x4f());
        fill(combine, 3, b, 0, Matrix4x4f());

        EXPECT_FALSE(w.Call(target, "CombineMeshes(TovakEngine.CombineInstance[])", {combine}).Raised());
        Mesh* native = NativeMesh(target);
        EXPECT_EQ(native->GetVertexCount(), 7u);
        EXPECT_EQ(native->GetSubMeshCount(), 1u);
        EXPECT_EQ(w.Get<int>(target, "get_triangles()"), std::vector<int>({0, 1, 2, 4, 5, 6}));
        EXPECT_EQ(w.Get<Vector3f>(target, "get_vertices()")[1], Vector3f(1, 1, 3));
        MonoBoolean no = 0;
        EXPECT_FALSE(w.Call(target, "CombineMeshes(TovakEngine.CombineInstance[],bool)", {combine, &no}).Raised());
        EXPECT_EQ(native->GetSubMeshCount(), 2u);
        MonoBoolean yes = 1;
        EXPECT_FALSE(
            w.Call(target, "CombineMeshes(TovakEngine.CombineInstance[],bool,bool)", {combine, &yes, &no}).Raised());
        EXPECT_EQ(w.Get<Vector3f>(target, "get_vertices()")[1], Vector3f(1, 1, 0));

        // A bad sub-mesh in the first record names its index; nothing changes.
        fill(combine, 0, a, 1, moved);
        EXPECT_FALSE(w.Call(target, "CombineMeshes(TovakEngine.CombineInstance[])", {combine}).Raised());
        EXPECT_EQ(log.Count("Submesh index out of range: 1!"), 1u);
        EXPECT_EQ(native->GetVertexCount(), 7u);
        // A null array combines nothing into an empty mesh.
        EXPECT_FALSE(w.Call(target, "CombineMeshes(TovakEngine.CombineInstance[])", {nullptr}).Raised());
        EXPECT_EQ(native->GetVertexCount(), 0u);
        EXPECT_EQ(log.Count(), 1u);
    });
}

// Null arguments matter in the table: set_normals and set_bindposes with null, and CombineMeshes
// with an empty array, raise as well, so having nothing to store does not get a call past the
// check of the mesh. set_vertices is listed with a single vertex because an array over the limit
// would log instead of raising. The last count is still 1, so raising adds no log line.
TEST(MeshBindings, NullOrDestroyedMeshRaises)
{
    EXPECT_IN_FRESH_PROCESS({
        MeshWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        MonoObject* mesh = w.NewMesh();
        DestroySingleObject(NativeMesh(mesh));
        ASSERT_EQ(NativeMesh(mesh), nullptr);

        // The length is tested first: the text, and no exception.
        const Outcome large = w.Call(mesh, "set_vertices(TovakEngine.Vector3[])",
                                     {w.Vectors(std::vector<Vector3f>(65536))});
        EXPECT_FALSE(large.Raised());
        EXPECT_EQ(log.Count(kTooLarge), 1u);

        int zero = 0;
        MonoBoolean yes = 1;
        Bounds box{};
        MonoArray* ints = w.Ints({0, 1, 2});
        MonoArray* combine = mono_array_new(w.world.Domain(), w.Class("CombineInstance"), 0);
        struct Case
        {
            const char* member;
            // In the form Mono expects: value types as addresses of locals, arrays as object
            // pointers, an empty list for members without parameters. box, zero and yes must
            // outlive the loop.
            std::vector<void*> arguments;
        };
        const std::vector<Case> members = {
            {"set_vertices(TovakEngine.Vector3[])", {w.Vectors({{0, 0, 0}})}},
            {"get_vertices()", {}},
            {"set_normals(TovakEngine.Vector3[])", {nullptr}},
            {"get_uv1()", {}},
            {"get_colors()", {}},
            {"get_colors32()", {}},
            {"get_bounds()", {}},
            {"set_bounds(TovakEngine.Bounds)", {&box}},
            {"RecalculateBounds()", {}},
            {"RecalculateNormals()", {}},
            {"Optimize()", {}},
            {"Clear()", {}},
            {"get_triangles()", {}},
            {"set_triangles(int[])", {ints}},
            {"GetTriangles(int)", {&zero}},
            {"SetTriangleStrip(int[],int)", {ints, &zero}},
            {"get_vertexCount()", {}},
            {"set_subMeshCount(int)", {&zero}},
            {"CombineMeshes(TovakEngine.CombineInstance[],bool,bool)", {combine, &yes, &yes}},
            {"CombineMeshes(TovakEngine.CombineInstance[])", {combine}},
            {"get_boneWeights()", {}},
            {"set_bindposes(TovakEngine.Matrix4x4[])", {nullptr}},
        };
        for (const Case& c : members)
        {
            const Outcome outcome = w.Call(mesh, c.member, c.arguments);
            EXPECT_EQ(outcome.raised, "System.NullReferenceException") << c.member;
            // An exception of the right type that carries a text still fails here.
            EXPECT_EQ(outcome.message, "") << c.member;
        }
        EXPECT_EQ(log.Count(), 1u);
    });
}
} // namespace
