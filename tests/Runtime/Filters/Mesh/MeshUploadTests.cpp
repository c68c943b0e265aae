// Lazy upload and drawing on the recording device: what is sent when, what the device is told
// is missing, and which sub-mesh a draw takes.
#include "Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Shaders/ChannelAssigns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using Kinds = std::vector<RecordingVBO::Kind>;
constexpr auto V = RecordingVBO::kVertices;
constexpr auto I = RecordingVBO::kIndices;
constexpr auto D = RecordingVBO::kDraw;

// An empty list binds nothing, which the ready word test uses for a pass that names no channels.
ChannelAssigns Needing(std::initializer_list<int> sources)
{
    // Indexed by the source channel, so sources must lie between 0 and 5.
    static const int kTargets[] = {1, 3, 2, 5, 6, 13};
    ChannelAssigns channels;
    for (int source : sources)
        channels.Bind(source, kTargets[source]);
    return channels;
}
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares bits rather than values, so 0 and -0 differ. That suits matrices that must come
    // back exactly as they were set, not recomputed.
    return std::memcmp(a.m_Data, b.m_Data, sizeof a.m_Data) == 0;
}
} // namespace


TEST_F(MeshTest, UploadsOnlyWhatChanged)
{
    Mesh* mesh = MakeMesh(4, {0, 1, 2, 0, 2, 3});
    const ChannelAssigns position = Needing({kShaderChannelVertex});
    // The first draw finds both halves unsent and uploads vertices, then indices; the second finds
    // nothing changed and only draws.
    DrawSubMesh(position, *mesh, 0);
    DrawSubMesh(position, *mesh, 0);
    EXPECT_EQ(m_VBO.GetKinds(), (Kinds{V, I, D, D}));
    const RecordingVBO::Call& upload = m_VBO.GetCalls()[0];
    EXPECT_EQ(upload.vertices.vertexCount, 4);
    // The colour format is filled in although this mesh has positions only.
    EXPECT_EQ(upload.vertices.channelFormats[kShaderChannelColor], kChannelFormatColor);
    // The stride is that of the whole vertex, because the channels lie interleaved in the mesh's
    // data.
    EXPECT_EQ(upload.vertices.channelStrides[kShaderChannelVertex], mesh->GetVertexData().GetVertexSize());
    EXPECT_EQ(m_VBO.GetCalls()[1].indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    const RecordingVBO::Draw& draw = m_VBO.GetCalls()[2].draw;
    EXPECT_EQ(draw.indexCount, 6u);
    EXPECT_EQ(draw.triangleCount, 2);
    EXPECT_EQ(draw.vertexCount, 4u);
    EXPECT_EQ(draw.missingChannels, 0u);
    // Compared by address: the device is handed the caller's own object.
    EXPECT_EQ(draw.channels, &position);

    m_VBO.ClearCalls();
    const std::vector<ColorRGBA32> colors(4, ColorRGBA32(9, 9, 9, 9));
    // Colours live in the vertex data, so the vertices go out again even though this pass doesn't
    // ask for colours; the indices stay as they are.
    mesh->SetColors32(colors.data(), 4);
    DrawSubMesh(position, *mesh, 0);
    EXPECT_EQ(m_VBO.GetKinds(), (Kinds{V, D}));

    m_VBO.ClearCalls();
    const std::uint16_t triangle[3] = {3, 2, 1};
    // The reverse case: new triangles resend the indices and leave the vertices alone.
    mesh->SetTrianglesU16(triangle, 3, 0, false);
    DrawSubMesh(position, *mesh, 0);
    EXPECT_EQ(m_VBO.GetKinds(), (Kinds{I, D}));
    EXPECT_EQ(m_VBO.GetCalls()[0].indices, (std::vector<std::uint16_t>{3, 2, 1}));

    // A buffer the device lost is filled again, both halves.
    m_VBO.ClearCalls();
    m_VBO.lost = true;
    DrawSubMesh(position, *mesh, 0);
    EXPECT_EQ(m_VBO.GetKinds(), (Kinds{V, I, D}));

    // An upload to another buffer sends everything and leaves the mesh's own state alone.
    RecordingVBO other;
    std::uint32_t missing = 0;
    // Called twice because the mesh keeps track of one buffer, its own. It can't tell what the
    // other one already holds, so the second call sends both halves again.
    EXPECT_TRUE(mesh->UploadToVBO(1, missing, other));
    EXPECT_TRUE(mesh->UploadToVBO(1, missing, other));
    EXPECT_EQ(other.GetKinds(), (Kinds{V, I, V, I}));
    // Still up to date from the draw above; the two uploads elsewhere neither cleared nor set the
    // mark.
    EXPECT_FALSE(mesh->AreVerticesDirty());
}

// A buffer tells the mesh that holds it of a loss through the mesh's up-to-date mark. A mesh
// that lets its buffer go takes the mark back, and only its own: a buffer (here the recording
// device's one buffer) marked lost after its first owner is gone still reaches the newest owner
// and writes nothing into the gone one.
TEST_F(MeshTest, ALossReachesTheBuffersCurrentOwnerOnly)
{
    // Both meshes get the fixture's single buffer, so the second becomes its newest owner.
    Mesh* first = MakeMesh(3, {0, 1, 2});
    Mesh* second = MakeMesh(3, {0, 1, 2});
    const ChannelAssigns position = Needing({kShaderChannelVertex});
    // The second mesh has to be up to date before the first one goes, or the draw after the
    // destruction would upload anyway and prove nothing.
    DrawSubMesh(position, *second, 0);
    Forget(first);
    DestroySingleObject(first);

    m_VBO.ClearCalls();
    DrawSubMesh(position, *second, 0);
    // A draw without an upload shows that destroying the first mesh left the second one's mark
    // alone.
    EXPECT_EQ(m_VBO.GetKinds(), (Kinds{D}));
    m_VBO.lost = true;
    DrawSubMesh(position, *second, 0);
    m_VBO.lost = false;
    // The list covers both draws since the clear: a plain one before the loss, then a full refill.
    EXPECT_EQ(m_VBO.GetKinds(), (Kinds{D, V, I, D}));

    Forget(second);
    DestroySingleObject(second);
    // Nothing is compared here. Both owners are gone, so marking the loss must find no mesh to
    // write into.
    m_VBO.lost = true;
    m_VBO.lost = false;
}

TEST_F(MeshTest, MissingChannelsAndTheChannelsAddedForTheDevice)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    TestComponent* user = AddUser(*mesh);
    const ChannelAssigns lit = Needing({kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0});
    DrawSubMesh(lit, *mesh, 0);
    ASSERT_EQ(m_VBO.GetKinds(), (Kinds{V, I, D}));
    // The draw goes ahead without the channels the mesh lacks and tells the device which ones they
    // are.
    EXPECT_EQ(m_VBO.GetCalls()[2].draw.missingChannels,
              (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0));
    // Missing normals and texture coordinates are only reported, not added, so the mesh is
    // unmodified and its user hears nothing.
    EXPECT_TRUE(user->received.empty());

    // Colours wanted: the mesh gains a white channel and nothing is missing.
    m_VBO.ClearCalls();
    const ChannelAssigns colored = Needing({kShaderChannelVertex, kShaderChannelColor});
    DrawSubMesh(colored, *mesh, 0);
    EXPECT_EQ(user->received, (std::vector<int>{kOnDidModifyMesh.messageID}));
    // The added colours change the vertices only, so the indices aren't sent again.
    ASSERT_EQ(m_VBO.GetKinds(), (Kinds{V, D}));
    EXPECT_EQ(m_VBO.GetCalls()[1].draw.missingChannels, 0u);
    EXPECT_NE(mesh->GetAvailableChannels() & (1u << kShaderChannelColor), 0u);
    std::vector<ColorRGBA32> colors(3);
    mesh->GetColors32(colors.data());
    EXPECT_EQ(colors[2], ColorRGBA32(255, 255, 255, 255));
    // The channel set only grows: a later position-only pass still uploads the earlier ones.
    EXPECT_EQ(mesh->GetChannelsInVBO(), 0xFu);
}

TEST_F(MeshTest, DrawsTakeASubMeshWithinTheMesh)
{
    Mesh* mesh = MakeMesh(6, {});
    mesh->SetSubMeshCount(2);
    const std::uint16_t first[3] = {0, 1, 2}, second[6] = {3, 4, 5, 5, 4, 3};
    mesh->SetTrianglesU16(first, 3, 0, false);
    mesh->SetTrianglesU16(second, 6, 1, false);
    const ChannelAssigns position = Needing({kShaderChannelVertex});
    // A number past the end takes the last sub-mesh and a negative one takes the first, so 5 draws
    // sub-mesh 1 and -2 draws sub-mesh 0.
    DrawSubMesh(position, *mesh, 5);
    DrawSubMesh(position, *mesh, -2);
    ASSERT_EQ(m_VBO.GetKinds(), (Kinds{V, I, D, D}));
    // Three indices of two bytes each come before the second sub-mesh, so it starts at byte 6.
    EXPECT_EQ(m_VBO.GetCalls()[2].draw.firstIndexByte, 6u);
    EXPECT_EQ(m_VBO.GetCalls()[2].draw.indexCount, 6u);
    // The lowest index in the second list is 3, so its vertex range starts there.
    EXPECT_EQ(m_VBO.GetCalls()[2].draw.firstVertex, 3u);
    EXPECT_EQ(m_VBO.GetCalls()[3].draw.firstIndexByte, 0u);
    EXPECT_EQ(m_VBO.GetCalls()[3].draw.indexCount, 3u);

    // The up-to-date draw of sub-mesh 0 takes the first; once every sub-mesh is gone, none.
    DrawSubMesh(position, *mesh, 0);
    // The calls haven't been cleared, so the count includes the two draws above.
    ASSERT_EQ(m_VBO.Count(D), 3);
    EXPECT_EQ(m_VBO.GetCalls().back().draw.indexCount, 3u);
    mesh->SetSubMeshCount(0);
    // Sub-mesh 0 is tried as well as another number, because the draw of an unchanged mesh answers
    // 0 from its kept range, which must not outlive the sub-mesh.
    DrawSubMesh(position, *mesh, 0);
    DrawSubMesh(position, *mesh, 1);
    EXPECT_EQ(m_VBO.Count(D), 3);
}

// The draw of an unchanged mesh takes sub-mesh 0's range from beside its ready word: every edit
// of that range after a draw must reach the next draw.
TEST_F(MeshTest, TheFirstSubMeshsKeptRangeFollowsEveryEdit)
{
    struct Edit
    {
        const char* name;
        std::function<void(Mesh&)> apply;
    };
    const std::uint16_t quads[12] = {0, 1, 2, 0, 2, 3, 2, 1, 4, 4, 5, 2};
    // Each edit changes the range of sub-mesh 0 by a different route: setting a list or a strip,
    // optimizing, clearing, copying or combining. A new way to edit that range belongs in this
    // list too.
    const std::vector<Edit> edits = {
        {"shorter triangles", [](Mesh& mesh) {
             const std::uint16_t triangle[3] = {3, 4, 5};
             mesh.SetTrianglesU16(triangle, 3, 0, false);
         }},
        {"a strip", [](Mesh& mesh) {
             // Five strip indices make three triangles, so the strip mark and the triangle count
             // both differ from the twelve-index list.
             const std::uint16_t strip[5] = {1, 2, 3, 4, 5};
             mesh.SetTrianglesU16(strip, 5, 0, true);
         }},
        {"made into strips", [](Mesh& mesh) { mesh.Optimize(); }},
        {"cleared and refilled", [](Mesh& mesh) {
             mesh.Clear(true);
             // Eight vertices where the mesh had six, so indices 7 and 6 fit only once the new
             // vertices are in place.
             std::vector<Vector3f> positions(8, Vector3f(1, 2, 3));
             mesh.SetVertices(positions.data(), 8);
             const std::uint16_t triangle[3] = {7, 6, 5};
             mesh.SetTrianglesU16(triangle, 3, 0, false);
         }},
        {"copied from another mesh", [this](Mesh& mesh) {
             Mesh* source = MakeMesh(5, {4, 3, 2});
             mesh.CopyTransformed(*source, Matrix4x4f::identity);
         }},
        {"combined into", [this](Mesh& mesh) {
             Mesh* a = MakeMesh(3, {0, 1, 2});
             Mesh* b = MakeMesh(3, {2, 1, 0});
             CombineMeshes({{a, 0, Matrix4x4f::identity}, {b, 0, Matrix4x4f::identity}}, mesh, true, false);
         }},
    };
    const ChannelAssigns position = Needing({kShaderChannelVertex});
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.name);
        Mesh* mesh = MakeMesh(6, std::vector<std::uint16_t>(quads, quads + 12));
        // This draw brings the mesh up to date and makes it keep its range. Without it the edit
        // would find no kept range that could go stale.
        DrawSubMesh(position, *mesh, 0);
        edit.apply(*mesh);
        m_VBO.ClearCalls();
        // Two draws after the edit: the first may still have to upload, the second finds the mesh
        // unchanged and takes the kept range. Both have to match.
        DrawSubMesh(position, *mesh, 0);
        DrawSubMesh(position, *mesh, 0);
        ASSERT_EQ(m_VBO.Count(D), 2);
        // The expected range comes from the mesh itself, so the cases need no numbers of their
        // own, not even for the strips that Optimize makes.
        const SubMesh& range = mesh->GetSubMesh(0);
        for (const RecordingVBO::Call& call : m_VBO.GetCalls())
        {
            if (call.kind != D)
                continue;
            EXPECT_EQ(call.draw.firstIndexByte, range.firstByte);
            EXPECT_EQ(call.draw.indexCount, range.indexCount);
            EXPECT_EQ(call.draw.strip, static_cast<int>(range.isTriStrip));
            EXPECT_EQ(call.draw.triangleCount, static_cast<int>(range.triangleCount));
            EXPECT_EQ(call.draw.firstVertex, range.firstVertex);
            EXPECT_EQ(call.draw.vertexCount, range.vertexCount);
        }
    }
}

TEST_F(MeshTest, DrawMeshNowPutsTheMatricesBack)
{
    Mesh* mesh = MakeMesh(9, {});
    mesh->SetSubMeshCount(3);
    for (std::uint16_t s = 0; s < 3; ++s)
    {
        const std::uint16_t triangle[3] = {static_cast<std::uint16_t>(3 * s), static_cast<std::uint16_t>(3 * s + 1),
                                           static_cast<std::uint16_t>(3 * s + 2)};
        // Sub-mesh s takes vertices 3s to 3s + 2; the last one, 6 to 8, starts at byte 2 * 3 * 2 =
        // 12.
        mesh->SetTrianglesU16(triangle, 3, s, false);
    }
    Matrix4x4f view, world, placed;
    view.SetTranslate(Vector3f(0, 0, -5));
    world.SetTranslate(Vector3f(1, 0, 0));
    placed.SetScale(Vector3f(2, 2, 2));
    m_Device.SetViewMatrix(view);
    m_Device.SetWorldMatrix(world);
    m_Device.ClearCalls();

    const ChannelAssigns position = Needing({kShaderChannelVertex});
    // Sub-mesh -1 means all of them here, unlike in DrawSubMesh, where a negative number takes the
    // first.
    DrawMeshNow(position, *mesh, placed, -1);
    EXPECT_EQ(m_VBO.Count(D), 3);
    EXPECT_EQ(m_VBO.GetCalls().back().draw.firstIndexByte, 12u);
    EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(m_Device.GetWorldMatrix(), world));
    // Only calls that set a matrix are kept, so the comparison shows their order: the placement
    // for the draw, then the old world, the old view, and the world once more.
    std::vector<int> slots;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::SetWorldMatrixAndType || call.slot == GfxSlot::SetViewMatrix ||
            call.slot == GfxSlot::SetWorldMatrix)
            slots.push_back(call.slot);
    // No current camera: the view is not replaced before the draw.
    EXPECT_EQ(slots, (std::vector<int>{GfxSlot::SetWorldMatrixAndType, GfxSlot::SetWorldMatrix, GfxSlot::SetViewMatrix,
                                       GfxSlot::SetWorldMatrix}));
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::SetWorldMatrixAndType)
        {
            // The type is recorded after the matrix. The scaled placement gives 2 here, while the
            // unscaled pose below gives 1.
            EXPECT_EQ(call.values.back(), 2.0);
        }

    // A pose: a quarter turn about z and a position.
    m_Device.ClearCalls();
    // A quaternion holds the sine and cosine of half the angle. For a quarter turn both are those
    // of 45 degrees, the square root of one half.
    const float half = std::sqrt(0.5f);
    DrawMeshNowAtPose(position, *mesh, Vector3f(1, 2, 3), Quaternionf(0, 0, half, half), 1);
    const RecordingGfxDevice::Call* set = nullptr;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::SetWorldMatrixAndType)
            set = &call;
    ASSERT_NE(set, nullptr);
    // The matrix is listed column by column: x turns to (0, 1, 0), y to (-1, 0, 0), z stays, and
    // the position (1, 2, 3) comes last. The seventeenth value is the type.
    const float expected[17] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1, 1};
    for (int i = 0; i < 17; ++i)
        EXPECT_NEAR(set->values[i], expected[i], 1e-6) << i;
}

TEST_F(MeshTest, DrawMeshNowUsesTheCurrentCamerasView)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    // A camera at the origin (not on a game object): its view only flips z.
    Camera camera{kMemBaseObject, kCreateObjectDefault};
    GetRenderManager().SetCurrentCamera(&camera);
    m_Device.ClearCalls();
    DrawMeshNow(Needing({kShaderChannelVertex}), *mesh, Matrix4x4f::identity, 0);
    // The camera is a local object, so the manager must let go of it before the test ends and the
    // camera is destroyed.
    GetRenderManager().SetCurrentCamera(nullptr);

    std::vector<const RecordingGfxDevice::Call*> views;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::SetViewMatrix)
            views.push_back(&call);
    // Two view changes: the camera's view before the draw and the earlier view put back after it.
    ASSERT_EQ(views.size(), 2u);
    Matrix4x4f expected;
    expected.SetScale(Vector3f(1, 1, -1));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(views[0]->values[i], expected.m_Data[i], 1e-6) << i;
    EXPECT_EQ(m_VBO.Count(D), 1);
    // The device's view was the identity before the draw, and has to be again afterwards.
    EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), Matrix4x4f::identity));
}

TEST_F(MeshTest, MeshesWithoutIndicesOrBufferDrawNothing)
{
    const ChannelAssigns position = Needing({kShaderChannelVertex});
    Mesh* fresh = MakeMesh(3, {});
    Mesh* emptied = MakeMesh(3, {0, 1, 2});
    // This mesh had triangles and lost its only sub-mesh, while the fresh one has a sub-mesh
    // without indices. Both must stop before the upload, so not even vertices are sent.
    emptied->SetSubMeshCount(0);
    DrawSubMesh(position, *fresh, 0);
    DrawSubMesh(position, *emptied, 0);
    DrawMeshNow(position, *emptied, Matrix4x4f::identity, -1);
    EXPECT_TRUE(m_VBO.GetCalls().empty());

    // The data builder's device answers no buffer.
    m_Device.vboAnswer = nullptr;
    // Made only after the device stopped answering, because MakeMesh's after-load step is where a
    // mesh gets its buffer.
    Mesh* unbuffered = MakeMesh(3, {0, 1, 2});
    EXPECT_EQ(unbuffered->GetVBOPointer(), nullptr);
    DrawSubMesh(position, *unbuffered, 0);
    EXPECT_TRUE(m_VBO.GetCalls().empty());
}

TEST(VertexBufferData, EachChannelIsReadAtItsOwnStride)
{
    // Positions in a 16-byte stream, colours packed in a second one.
    const float positions[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    // The two colours differ in each byte, so a wrong stride or offset shows up in the values read
    // back.
    const std::uint8_t colors[8] = {10, 11, 12, 13, 20, 21, 22, 23};
    VertexBufferData data;
    data.channels[kShaderChannelVertex] = positions;
    data.channelStrides[kShaderChannelVertex] = 16;
    data.channels[kShaderChannelColor] = colors;
    data.channelStrides[kShaderChannelColor] = 4;
    data.vertexCount = 2;
    // The size is asked for only once the channels, strides and vertex count are set, since the
    // copy has to fit into it.
    std::vector<std::uint8_t> out(data.GetDataSize());
    // The copy is packed: 12 bytes of position and 4 of colour make 16. The 99 that pads each
    // source position is left out, its place taken by the colour.
    ASSERT_EQ(data.CopyInterleaved(out.data()), 16);
    float p[3];
    std::memcpy(p, out.data() + 16, sizeof p);
    EXPECT_EQ(p[2], 6.0f);
    // The second vertex starts at byte 16 and its colour 12 bytes further on, at 28, so the second
    // colour's first byte, 20, is expected there.
    EXPECT_EQ(out[12 + 16], 20);
    EXPECT_EQ(out[15 + 16], 23);
}

// An unchanged mesh's draw answers from its ready word; it must send and report what the
// uploading path would, whichever channels a pass wants: none (the position), ones the buffer
// lacks, ones the mesh lacks, and a mesh without positions.
TEST_F(MeshTest, TheReadyWordAnswersAsTheUploadWould)
{
    constexpr std::uint32_t kPosition = 1u << kShaderChannelVertex, kNormal = 1u << kShaderChannelNormal,
                            kUV0 = 1u << kShaderChannelTexCoord0;
    struct Step
    {
        std::initializer_list<int> wanted;
        Kinds kinds;
        std::uint32_t missing;
    };
    // The steps share one mesh and build on each other: what an earlier step put into the buffer
    // decides whether a later one uploads, so they can't be reordered freely.
    const auto run = [this](Mesh& mesh, const std::vector<Step>& steps) {
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            const ChannelAssigns channels = Needing(steps[i].wanted);
            m_VBO.ClearCalls();
            DrawSubMesh(channels, mesh, 0);
            EXPECT_EQ(m_VBO.GetKinds(), steps[i].kinds);
            // A failed assertion leaves only this lambda, and it keeps back() from being called on
            // an empty list.
            ASSERT_FALSE(m_VBO.GetCalls().empty());
            EXPECT_EQ(m_VBO.GetCalls().back().draw.missingChannels, steps[i].missing);
        }
    };
    {
        SCOPED_TRACE("positions only");
        Mesh* mesh = MakeMesh(3, {0, 1, 2});
        // Vertices go out again only when a pass wants a channel that no earlier pass asked for:
        // the position in the third step, texture coordinate 0 in the sixth. The missing bits
        // follow the current pass alone, so the last step no longer reports the texture
        // coordinate.
        run(*mesh, {
                       {{kShaderChannelNormal}, {V, I, D}, kNormal},
                       {{kShaderChannelNormal}, {D}, kNormal},
                       {{}, {V, D}, 0},
                       {{kShaderChannelNormal}, {D}, kNormal},
                       {{}, {D}, 0},
                       {{kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0}, {V, D}, kNormal | kUV0},
                       {{kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0}, {D}, kNormal | kUV0},
                       {{kShaderChannelNormal}, {D}, kNormal},
                   });
    }
    {
        SCOPED_TRACE("no positions");
        Mesh* mesh = MakeMesh();
        // Three vertices with colours only, so a pass that wants the position has to be told that
        // it is missing.
        mesh->ResizeVertices(3, 1u << kShaderChannelColor, nullptr);
        const std::uint16_t triangle[3] = {0, 1, 2};
        ASSERT_TRUE(mesh->SetTrianglesU16(triangle, 3, 0, false));
        // The first step already asks for position and colour, so the later ones only draw. An
        // empty list counts as wanting the position, which is why it reports that bit while the
        // colour pass reports none.
        run(*mesh, {
                       {{kShaderChannelVertex, kShaderChannelColor}, {V, I, D}, kPosition},
                       {{kShaderChannelColor}, {D}, 0},
                       {{}, {D}, kPosition},
                       {{kShaderChannelVertex, kShaderChannelColor}, {D}, kPosition},
                       {{kShaderChannelColor}, {D}, 0},
                   });
    }
}
