// The skinned renderer on the recording device: job building, the two passes, immediate
// skinning in Render, bounds, fake cloths and the serialized form.
#include "Runtime/Serialize/TransferTestSupport.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Deformation/ChannelMasks.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "TestSupport/LogCapture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
// The cases count log entries by these texts, so they have to match the renderer's wording
// exactly.
const char* const kBoneCountError = "Number of bind poses doesn't match number of bones in skinned mesh.";
const char* const kNoSkinError = "SkinnedMeshRenderer requires a mesh with skinning information.";

// A skinned cloth without kit cloth that records the buffers the renderer hands it.
class FakeCloth : public Tovak::SkinnedCloth
{
public:
    FakeCloth() : Tovak::SkinnedCloth(kMemBaseObject, kCreateObjectDefault) {}
    // Stores the pointers without copying what they point at, so that a test can compare them with
    // the renderer's own vertex array.
    void SetUpSkinnedBuffers(const Vector3f* p, const Vector3f* n, const Vector4f* t, int s) override
    {
        ++handed;
        positions = p;
        normals = n;
        tangents = t;
        stride = s;
    }
    // Tells a call with null buffers apart from no call at all.
    int handed = 0;
    const Vector3f* positions = nullptr;
    const Vector3f* normals = nullptr;
    const Vector4f* tangents = nullptr;
    int stride = 0;
};

// Adds to the mesh fixture what a renderer needs: class start-up, a playing world and game objects
// that are cleaned up by ID. The cases drive it by calling the visibility callbacks and passes
// themselves and then reading the recording device and m_Skin.
class SkinnedMeshRendererTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        // The mesh fixture sets up messages without the class start-up functions; the handler is
        // built again from everything, as it keeps no start-up tables.
        static bool classesInitialized = false;
        // A function-local static, so the start-up functions run once per process, in whichever
        // case of this fixture comes first.
        if (!classesInitialized)
        {
            classesInitialized = true;
            RegisterTestMessageCallbacks();
            InitializeRendererClass();
            InitializeSkinnedMeshRendererClass();
            // Comes last because the handler is built from what the calls above have registered.
            InitializeMessageHandlers();
        }
        // Whether the world plays is global state; the old value is kept so that TearDown can
        // restore it for other suites.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        // IDs are kept instead of pointers because several cases destroy objects themselves; such
        // an ID finds nothing and is skipped.
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
                DestroyObjectImmediate(object);
        m_Objects.clear();
        SetIsWorldPlaying(m_WasPlaying);
        // The base goes last, after the renderers that refer to its meshes and its device are
        // destroyed.
        MeshTest::TearDown();
    }

    // Four vertices on a square, two triangles, the channels of mask, every vertex on bone
    // `index` (or on bones 0 and 1 for two bones), identity bind poses.
    Mesh* MakeSkinnedMesh(std::uint32_t mask, int bindPoses, int index = 0, bool indices = true)
    {
        Mesh* mesh = MakeMesh();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 4);
        if (mask & kNormal)
        {
            const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
            mesh->SetNormals(normals, 4);
        }
        if (mask & kColor)
        {
            // Zeroed colours are enough here, since only the presence of the channel changes the
            // layout.
            const ColorRGBA32 colors[4] = {};
            mesh->SetColors32(colors, 4);
        }
        for (int set : {0, 1})
            if (mask & (set == 0 ? kUV0 : kUV1))
            {
                const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                mesh->SetUV(set, uvs, 4);
            }
        if (mask & kTangent)
        {
            const Vector4f tangents[4] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}};
            mesh->SetTangents(tangents, 4);
        }
        // Without triangles the mesh has vertices and weights but cannot be uploaded, which one
        // case relies on.
        if (indices)
        {
            const std::uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
            EXPECT_TRUE(mesh->SetTrianglesU16(triangles, 6, 0, false));
        }
        // The full weight lies on `index` and the three unused slots name bone 0 with weight 0.
        // The index is not checked against bindPoses here, so a case can ask for one that does not
        // exist.
        std::vector<BoneInfluence> skin(4, BoneInfluence{{1, 0, 0, 0}, {index, 0, 0, 0}});
        EXPECT_TRUE(mesh->SetBoneWeights(skin.data(), 4));
        // The number of bind poses is a separate argument from the renderer's bone count, which
        // lets a case make the two disagree.
        std::vector<Matrix4x4f> poses(static_cast<std::size_t>(bindPoses), Matrix4x4f::identity);
        mesh->SetBindposes(poses.data(), static_cast<std::uint32_t>(poses.size()));
        return mesh;
    }

    Tovak::GameObject* NewGameObject(const char* name, const char* component = nullptr)
    {
        Tovak::GameObject* gameObject = component ? CreateGameObject(name, "Transform", component, nullptr)
                                                  : CreateGameObject(name, "Transform", nullptr);
        // Registered at once, so the object is cleaned up even if the case stops at a fatal check.
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // A renderer on its own game object with `bones` bone transforms at the origin, drawing into
    // the mappable buffer m_Skin.
    SkinnedMeshRenderer* MakeRenderer(Mesh* mesh, int bones)
    {
        Tovak::GameObject* gameObject = NewGameObject("skinned", "SkinnedMeshRenderer");
        SkinnedMeshRenderer* renderer = gameObject->QueryComponent<SkinnedMeshRenderer>();
        // The bones are game objects of their own, not children of the renderer, so moving one
        // side leaves the other where it is.
        std::vector<PPtr<Transform>> list;
        for (int i = 0; i < bones; ++i)
            list.emplace_back(NewGameObject("bone")->QueryComponent<Transform>());
        renderer->SetBones(list);
        renderer->SetMesh(mesh);
        // Renderers made here are all answered with the same buffer, so the counters of m_Skin add
        // up across them. A case that sets another answer must do so after this call.
        m_Device.vboAnswer = &m_Skin;
        m_Skin.mappable = true;
        return renderer;
    }

    static Transform& Bone(SkinnedMeshRenderer& renderer, int i) { return *renderer.GetBones()[static_cast<std::size_t>(i)]; }

    // Stands in for culling: the renderer is told directly that it has become visible.
    static void ShowRenderer(SkinnedMeshRenderer& renderer) { renderer.RendererBecameVisible(); }

    // The position leads each vertex, so x is its first float. m_SkinStride must be set to the
    // stride of the mesh first; the default of 12 fits a mesh with positions only.
    float SkinnedX(int vertex) const
    {
        float x;
        std::memcpy(&x, m_Skin.contents.data() + static_cast<std::size_t>(vertex) * static_cast<std::size_t>(m_SkinStride), 4);
        return x;
    }

    RecordingVBO m_Skin;
    int m_SkinStride = 12;
    std::vector<int> m_Objects;
    bool m_WasPlaying = false;
};

TEST_F(SkinnedMeshRendererTest, JobOffsetsFollowTheChannelMask)
{
    struct Case
    {
        std::uint32_t mask;
        int stride, normalOffset, tangentOffset, copyOffset, copySize;
        bool normals, tangents;
    };
    // An absent channel still gets the offset where it would have been. In the last row 12 + 12 +
    // 4 + 8 + 8 + 16 gives a stride of 60, the tangent is at 44, and the colour and both uv sets
    // between 24 and 44 make 20 copied bytes.
    const Case cases[] = {
        {kPos, 12, 12, 12, 12, 0, false, false},
        {kPos | kNormal, 24, 12, 24, 24, 0, true, false},
        {kPos | kNormal | kUV0, 32, 12, 32, 24, 8, true, false},
        {kPos | kColor | kUV0 | kUV1, 32, 12, 32, 12, 20, false, false},
        {kPos | kNormal | kTangent, 40, 12, 24, 24, 0, true, true},
        {kPos | kNormal | kColor | kUV0 | kUV1 | kTangent, 60, 12, 44, 24, 20, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        SkinnedMeshRenderer* renderer = MakeRenderer(MakeSkinnedMesh(c.mask, 2), 2);
        // An explicit quality makes the expected four bones per vertex independent of the current
        // quality settings.
        renderer->SetQuality(4);
        SkinMeshInfo job;
        ASSERT_TRUE(renderer->PrepareSkin(job, 0, 0));
        EXPECT_EQ(job.inStride, c.stride);
        EXPECT_EQ(job.outStride, c.stride);
        EXPECT_EQ(job.normalOffset, c.normalOffset);
        EXPECT_EQ(job.tangentOffset, c.tangentOffset);
        EXPECT_EQ(job.copyDataOffset, c.copyOffset);
        EXPECT_EQ(job.copyDataSize, c.copySize);
        EXPECT_EQ(job.skinNormals, c.normals);
        EXPECT_EQ(job.skinTangents, c.tangents);
        EXPECT_EQ(job.vertexCount, 4);
        EXPECT_EQ(job.boneCount, 2);
        EXPECT_EQ(job.bonesPerVertex, 4);
        EXPECT_EQ(job.callerFlag, 0);
        EXPECT_NE(job.compactSkin, nullptr);
        EXPECT_EQ(job.vertexData, &renderer->GetMesh()->GetVertexData());
        // A prepared job owns its bone matrices. The passes are not run here, so the caller has to
        // release them.
        job.ReleaseBoneMatrices();
        // The buffer: created once, streamed, marked, filled with the mesh.
        EXPECT_EQ(renderer->GetSkinnedVBO(), &m_Skin);
        EXPECT_EQ(m_Skin.GetVertexStreamMode(), 1);
        EXPECT_TRUE(m_Skin.IsStreamed());
        // Four vertices of the row's stride; for the last row that is 240 bytes.
        EXPECT_EQ(m_Skin.contents.size(), static_cast<std::size_t>(4 * c.stride));
        // Destroyed within the loop, so each row begins with a renderer that has no buffer yet.
        DestroyObjectImmediate(renderer->GetGameObject());
    }
}

TEST_F(SkinnedMeshRendererTest, BoneCountsAndIndicesMustMatchTheBindPoses)
{
    LogCapture log;
    // 20 bones, 19 bind poses: one message for the mesh however often it is drawn, nothing
    // mapped, the buffer keeps its bytes.
    SkinnedMeshRenderer* mismatched = MakeRenderer(MakeSkinnedMesh(kPos | kNormal, 19), 20);
    ShowRenderer(*mismatched);
    for (int frame = 1; frame <= 3; ++frame)
    {
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
        // The count stays at one over three frames, so the complaint is not repeated for the same
        // mesh.
        EXPECT_EQ(log.Count(kBoneCountError), 1u) << frame;
    }
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SkinMesh), 0);
    EXPECT_EQ(m_Skin.maps, 0);
    EXPECT_EQ(m_Skin.Count(RecordingVBO::kVertices), 0);
    for (const LogCapture::Entry& entry : log.Entries())
    {
        // The entry names the renderer, not the mesh, as the object concerned.
        EXPECT_EQ(entry.objectInstanceID, mismatched->GetInstanceID());
    }
    DestroyObjectImmediate(mismatched->GetGameObject());

    // Bone index 25 needs 26 bones; a negative index is refused as well.
    struct Case
    {
        int bones;
        int index;
        bool skinned;
    };
    // Bones and bind poses agree in number in these rows, so only the check of the largest and
    // smallest index can refuse them. Indices count from 0, which makes 25 valid with 26 bones and
    // not with 25.
    for (const Case& c : {Case{25, 25, false}, Case{26, 25, true}, Case{26, -1, false}})
    {
        SCOPED_TRACE(testing::Message() << c.bones << " bones, index " << c.index);
        SkinnedMeshRenderer* renderer = MakeRenderer(MakeSkinnedMesh(kPos | kNormal, c.bones, c.index), c.bones);
        // The capture still holds earlier messages, so the row is judged by the increase. Each row
        // has a new mesh and so may complain once.
        const std::size_t before = log.Count(kBoneCountError);
        SkinMeshInfo job;
        const bool prepared = renderer->PrepareSkin(job, 0, 0);
        EXPECT_EQ(prepared, c.skinned);
        EXPECT_EQ(log.Count(kBoneCountError), before + (c.skinned ? 0 : 1));
        // Only a job that was accepted has matrices to release.
        if (prepared)
            job.ReleaseBoneMatrices();
        DestroyObjectImmediate(renderer->GetGameObject());
    }
}

// Skinning writes one interleaved stream at packed offsets from the position on: a mesh laid out
// otherwise (as a file may store it) is refused with its name, before anything is mapped.
TEST_F(SkinnedMeshRendererTest, MeshesOutsideThePackedLayoutAreRefused)
{
    // Position and normal each get a stream of their own, so they are not interleaved even though
    // the channels themselves are ordinary.
    const StreamInfo twoStreams[kVertexStreamCount] = {StreamInfo(kPos, 16), StreamInfo(kNormal, 16), StreamInfo(),
                                                       StreamInfo()};
    struct Case
    {
        const char* name;
        std::uint32_t channels;
        const StreamInfo* layout;
    };
    for (const Case& c : {Case{"Two Streams", kPos | kNormal, twoStreams}, Case{"No Position", kNormal, nullptr}})
    {
        // A new capture for each row, so that exactly one message can be demanded below.
        LogCapture log;
        Mesh* mesh = MakeSkinnedMesh(kPos, 1);
        mesh->SetName(c.name);
        // The mesh is first built as a valid skinned one and only then given the other layout,
        // since the helper itself makes packed meshes.
        mesh->ResizeVertices(4, c.channels, c.layout);
        // The weights must have survived the new layout; otherwise the mesh could be refused for
        // lacking them and the layout check would not be reached.
        ASSERT_EQ(mesh->GetBoneWeights().size(), 4u);
        SkinnedMeshRenderer* renderer = MakeRenderer(mesh, 1);
        SkinMeshInfo job;
        EXPECT_FALSE(renderer->PrepareSkin(job, 0, 0)) << c.name;
        ASSERT_EQ(log.Count(), 1u) << c.name;
        EXPECT_NE(log.Entries()[0].message.find(c.name), std::string::npos) << log.Entries()[0].message;
        EXPECT_EQ(log.Entries()[0].objectInstanceID, renderer->GetInstanceID());
        EXPECT_EQ(m_Skin.maps, 0);
        DestroyObjectImmediate(renderer->GetGameObject());
    }
}

TEST_F(SkinnedMeshRendererTest, MeshWithoutBoneWeightsDrawsNothing)
{
    LogCapture log;
    SkinnedMeshRenderer* renderer = MakeRenderer(MakeSkinnedMesh(kPos | kNormal, 1), 1);
    // Passing no weights removes the skin while the renderer keeps its bones and its mesh.
    renderer->GetMesh()->SetBoneWeights(nullptr, 0);
    ShowRenderer(*renderer);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(log.Count(), 0u); // the pass skips it silently
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    // Drawing is where the missing skin is reported: Render logs it once and leaves without a draw
    // call.
    renderer->Render(0, channels);
    EXPECT_EQ(log.Count(kNoSkinError), 1u);
    EXPECT_EQ(m_Skin.drawCount, 0);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SkinMesh), 0);
}

TEST_F(SkinnedMeshRendererTest, QualityPicksBonesPerVertexAndTheNormalisingBit)
{
    SkinnedMeshRenderer* renderer = MakeRenderer(MakeSkinnedMesh(kPos | kNormal, 1), 1);
    // May be null when no settings manager exists, and the two checks below allow for that.
    QualitySettings* settings = GetQualitySettingsPtr();
    for (int quality : {1, 2, 4})
    {
        renderer->SetQuality(quality);
        // Marks the transform information as stale; without it the refresh could keep the type
        // worked out for the previous quality.
        renderer->TransformChanged();
        renderer->RefreshTransformInfo();
        EXPECT_EQ(renderer->GetBonesPerVertex(), quality);
        // The bit with value 4 is set when two or four bones are blended and clear for a single
        // one.
        EXPECT_EQ((renderer->GetTransformInfo().transformType & 4) != 0, quality != 1) << quality;
    }
    // Quality 0 means that the renderer has no setting of its own and takes the blend weights of
    // the current quality level.
    renderer->SetQuality(0);
    const int level = settings != nullptr ? settings->GetCurrent().m_BlendWeights : QualitySetting().m_BlendWeights;
    EXPECT_EQ(renderer->GetBonesPerVertex(), level);
    if (settings != nullptr)
    {
        // The settings are shared with other tests, so the old value is put back after the check.
        const int old = settings->GetCurrent().m_BlendWeights;
        settings->SetBlendWeights(2);
        EXPECT_EQ(renderer->GetBonesPerVertex(), 2);
        settings->SetBlendWeights(old);
    }
}

TEST_F(SkinnedMeshRendererTest, PassBracketsItsJobsAndRenderSkinsLateComers)
{
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        renderers.push_back(MakeRenderer(MakeSkinnedMesh(kPos | kNormal | kUV0, 1), 1));
        ShowRenderer(*renderers.back());
    }
    // Creating and showing the renderers may already have reached the device, so the record starts
    // afresh just before the pass.
    m_Device.ClearCalls();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    const std::vector<int> expected = {GfxSlot::SkinningQueryB, GfxSlot::BeginSkinning, GfxSlot::SkinMesh,
                                       GfxSlot::SkinMesh,       GfxSlot::SkinMesh,      GfxSlot::EndSkinning,
                                       GfxSlot::SkinningQueryA};
    std::vector<int> skinning;
    // Only the skinning slots are compared, so that buffer uploads and other calls in between do
    // not disturb the expected order.
    for (int slot : m_Device.GetSlots())
        if (slot == GfxSlot::SkinningQueryB || slot == GfxSlot::BeginSkinning || slot == GfxSlot::SkinMesh ||
            slot == GfxSlot::EndSkinning || slot == GfxSlot::SkinningQueryA)
            skinning.push_back(slot);
    EXPECT_EQ(skinning, expected);
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::BeginSkinning)
        {
            // The opening call announces how many jobs follow, three here, one per visible
            // renderer.
            EXPECT_EQ(call.values[0], 3.0);
        }
    for (const SkinMeshInfo& job : m_Device.skinJobs)
    {
        EXPECT_EQ(job.outVertices, nullptr); // the device points it at the mapped buffer
    }

    // Nothing pending: drawing does not skin again.
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 1);
    m_Device.ClearCalls();
    renderers[0]->Render(0, channels);
    // The pass has already cleared the pending state, so Render goes straight to the draw call.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SkinMesh), 0);
    EXPECT_EQ(m_Skin.drawCount, 1);

    // Visible only after the pass: its own Render skins it first.
    SkinnedMeshRenderer* late = MakeRenderer(MakeSkinnedMesh(kPos | kNormal | kUV0, 1), 1);
    // The new renderer is not visible yet and gets no job from this pass.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    m_Device.ClearCalls();
    ShowRenderer(*late);
    // Becoming visible marks the skin as pending, and that mark is what makes Render skin before
    // it draws.
    EXPECT_TRUE(late->IsSkinPending());
    late->Render(0, channels);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SkinMesh), 1);
    // A single renderer skinned from Render is opened with its own BeginSkinning, just like a
    // pass.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::BeginSkinning), 1);
    // The second draw on the same buffer: the first came from renderers[0].
    EXPECT_EQ(m_Skin.drawCount, 2);
    EXPECT_FALSE(late->IsSkinPending());
}

// The job records live on the stack up to 20 renderers (96-byte records) and on the heap above.
TEST_F(SkinnedMeshRendererTest, JobRecordsMoveToTheHeapPastTwentyRenderers)
{
    // One mesh serves every renderer, as only the number of jobs matters here.
    Mesh* mesh = MakeSkinnedMesh(kPos | kNormal, 1);
    std::vector<SkinnedMeshRenderer*> renderers;
    for (int count : {20, 21})
    {
        // Tops the list up to the count, so the second round adds a single renderer to the twenty
        // from the first.
        while (static_cast<int>(renderers.size()) < count)
        {
            renderers.push_back(MakeRenderer(mesh, 1));
            ShowRenderer(*renderers.back());
        }
        m_Device.skinJobs.clear();
        m_Device.ClearCalls();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
        ASSERT_EQ(m_Device.CountSlot(GfxSlot::SkinMesh), count);
        int local = 0;
        // An address in this frame serves as the reference: memory on the stack of the functions
        // called from here should lie within 64 KiB of it, while heap memory is expected farther
        // away.
        const auto here = reinterpret_cast<std::intptr_t>(&local);
        bool onStack = true;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            if (call.slot == GfxSlot::SkinMesh)
                onStack = onStack && std::abs(reinterpret_cast<std::intptr_t>(call.pointers[0]) - here) < 64 * 1024;
        EXPECT_EQ(onStack, count == 20) << count << " renderers";
    }
    // The limit in bytes, with 15 to spare for alignment: 20 * 96 + 15 is 1935 and fits under
    // 2000, while 21 * 96 + 15 is 2031 and does not.
    EXPECT_EQ(sizeof(SkinMeshInfo) * 20 + 15 < 2000, true);
    EXPECT_EQ(sizeof(SkinMeshInfo) * 21 + 15 < 2000, false);
}

TEST_F(SkinnedMeshRendererTest, ForeignBufferIsReplacedAndBrokenLayoutsDropTheJob)
{
    // Lets the recording device carry out the skinning as well, so that buffers are really mapped
    // and filled instead of the call only being noted.
    m_Device.runBaseSkinMesh = true;
    SkinnedMeshRenderer* renderer = MakeRenderer(MakeSkinnedMesh(kPos | kNormal, 1), 1);
    ShowRenderer(*renderer);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(m_Skin.maps, 1);
    EXPECT_EQ(m_Skin.unmaps, 1);

    // A buffer that is not a skinning target is deleted and a new one made.
    RecordingVBO replacement;
    replacement.mappable = true;
    // Without the streamed mark the renderer no longer accepts the buffer it holds as a skinning
    // target.
    m_Skin.ClearStreamed();
    m_Device.vboAnswer = &replacement;
    m_Device.ClearCalls();
    ShowRenderer(*renderer);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // The old buffer goes back to the device before the renderer takes the new one, so it is not
    // left without an owner.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::DeleteVBO), 1);
    EXPECT_EQ(renderer->GetSkinnedVBO(), &replacement);
    EXPECT_TRUE(replacement.IsStreamed());
    EXPECT_EQ(replacement.maps, 1);

    // A mapped layout of another stride: mapped, unmapped, nothing written.
    replacement.mapStride = 40;
    const std::vector<std::uint8_t> before = replacement.contents;
    // The bone is moved so that a job carried out by mistake would change the bytes; otherwise
    // equal contents would prove nothing.
    Bone(*renderer, 0).SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(replacement.maps, 2);
    // The unmap still happens when the job is dropped, which keeps maps and unmaps in step.
    EXPECT_EQ(replacement.unmaps, 2);
    EXPECT_EQ(replacement.contents, before);
    // Restores the normal layout. The same pass now writes, and the moved bone shows in the
    // contents.
    replacement.mapStride = 0;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_NE(replacement.contents, before);
    // The renderer points at the local replacement buffer, so it has to go before that buffer
    // leaves scope; TearDown would be too late.
    DestroyObjectImmediate(renderer->GetGameObject());
    m_Device.vboAnswer = &m_Skin;

    // A mesh without indices cannot be uploaded: no job at all.
    SkinnedMeshRenderer* unindexed = MakeRenderer(MakeSkinnedMesh(kPos | kNormal, 1, 0, false), 1);
    // Earlier parts of the case have already mapped m_Skin, so its counter starts again from zero.
    m_Skin.maps = 0;
    ShowRenderer(*unindexed);
    SkinMeshInfo job;
    EXPECT_FALSE(unindexed->PrepareSkin(job, 0, 0));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(m_Skin.maps, 0);
}

TEST_F(SkinnedMeshRendererTest, SkinnedVerticesFollowTheBones)
{
    m_Device.runBaseSkinMesh = true;
    // The mesh has two bind poses and every vertex hangs on bone 1, so bone 0 stays at the origin
    // without effect.
    SkinnedMeshRenderer* renderer = MakeRenderer(MakeSkinnedMesh(kPos | kNormal | kUV0, 2, 1), 2);
    // Position, normal and one uv set take 12 + 12 + 8 bytes.
    m_SkinStride = 32;
    Bone(*renderer, 1).SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    renderer->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    ShowRenderer(*renderer);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // In the renderer's space: bone 1 at x = 3 seen from the renderer at x = 1.
    EXPECT_FLOAT_EQ(SkinnedX(0), 2.0f);
    // Vertex 1 starts at x = 1 and is moved by 3 - 1 = 2.
    EXPECT_FLOAT_EQ(SkinnedX(1), 3.0f);
    // Skips the first vertex of 32 bytes, then the position and normal of the second; its uv must
    // have been copied unchanged.
    const float* uv = reinterpret_cast<const float*>(m_Skin.contents.data() + 32 + 24);
    EXPECT_EQ(uv[0], 1.0f);
}

TEST_F(SkinnedMeshRendererTest, ClothPassOnlyWhilePlaying)
{
    m_Device.runBaseSkinMesh = true;
    SkinnedMeshRenderer* renderer = MakeRenderer(MakeSkinnedMesh(kPos | kNormal | kUV0 | kTangent, 1), 1);
    // Lives on the stack, so the renderer must let go of it before the case ends.
    FakeCloth cloth;
    renderer->SetCloth(&cloth);
    ShowRenderer(*renderer);

    SetIsWorldPlaying(false);
    // The argument false selects the cloth pass and true the ordinary one. While the world is not
    // playing the cloth pass hands nothing over, and the ordinary pass takes this renderer
    // instead.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    EXPECT_EQ(cloth.handed, 0);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SkinMesh), 1); // like any other renderer

    SetIsWorldPlaying(true);
    m_Device.ClearCalls();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    // Once the world plays, the ordinary pass leaves the renderer to the cloth pass, so it is not
    // skinned twice.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SkinMesh), 0);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    ASSERT_EQ(cloth.handed, 1);
    // In the cloth pass the result goes into the renderer's own array, and the cloth gets pointers
    // into that same array: normals at 12, tangents at 32 behind the uv, with a stride of 48.
    const std::uint8_t* cpu = renderer->GetSkinnedVertices().data();
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(cloth.positions), cpu);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(cloth.normals), cpu + 12);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(cloth.tangents), cpu + 32);
    EXPECT_EQ(cloth.stride, 48);
    // ClearCalls does not empty this list: entry 0 is the buffer job from before the world played
    // and entry 1 the job into the CPU array.
    ASSERT_EQ(m_Device.skinJobs.size(), 2u);
    EXPECT_EQ(m_Device.skinJobs[1].outVertices, cpu);
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        if (call.slot == GfxSlot::SkinMesh)
        {
            EXPECT_EQ(call.pointers[1], nullptr); // no buffer for the CPU pass
        }

    // After the cloth step the CPU vertices reach the buffer.
    const int maps = m_Skin.maps;
    // The cloth works on the array in place, so the transfer waits for this separate step and then
    // copies the full contents with one map.
    SkinnedMeshRenderer::UploadCPUSkinnedVertices();
    EXPECT_EQ(m_Skin.maps, maps + 1);
    EXPECT_EQ(std::memcmp(m_Skin.contents.data(), cpu, m_Skin.contents.size()), 0);

    // Invisible pauses the cloth, visible again wakes it.
    renderer->RendererBecameInvisible();
    EXPECT_EQ(cloth.GetPauseCount(), 1);
    // An invisible renderer leaves the update list as well, so neither pass skins it.
    EXPECT_FALSE(renderer->IsInSkinnedUpdateList());
    ShowRenderer(*renderer);
    EXPECT_EQ(cloth.GetPauseCount(), 0);
    EXPECT_TRUE(renderer->IsInSkinnedUpdateList());

    // A pause of the cloth's own (disabled) is not lifted by becoming visible: disable,
    // invisible, visible, enable leaves no pause.
    cloth.AdjustActiveCount(true);
    renderer->RendererBecameInvisible();
    // Two causes are counted separately, the cloth's own pause and the one for being invisible.
    EXPECT_EQ(cloth.GetPauseCount(), 2);
    ShowRenderer(*renderer);
    // Becoming visible takes back only the pause that invisibility had added.
    EXPECT_EQ(cloth.GetPauseCount(), 1);
    EXPECT_FALSE(renderer->IsClothPausedByVisibility());
    // Showing a renderer that is already visible must not lift a second pause, or the cloth's own
    // one would be lost.
    ShowRenderer(*renderer);
    EXPECT_EQ(cloth.GetPauseCount(), 1);
    cloth.AdjustActiveCount(false);
    EXPECT_EQ(cloth.GetPauseCount(), 0);
    // Releasing a cloth that is not paused leaves the count at 0 instead of going below it.
    cloth.AdjustActiveCount(false);
    EXPECT_EQ(cloth.GetPauseCount(), 0);

    // Destroyed between the cloth pass and the upload: left out.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    // The cloth is detached first, as it belongs to this case and not to the renderer's game
    // object.
    renderer->SetCloth(nullptr);
    DestroyObjectImmediate(renderer->GetGameObject());
    SkinnedMeshRenderer::UploadCPUSkinnedVertices();
    // The count is the same as after the earlier upload, so nothing was mapped for the destroyed
    // renderer.
    EXPECT_EQ(m_Skin.maps, maps + 1);
}

TEST_F(SkinnedMeshRendererTest, BoundsFromStoredBoxOrBones)
{
    SkinnedMeshRenderer* renderer = MakeRenderer(MakeSkinnedMesh(kPos | kNormal, 1), 1);
    // m_DirtyAABB: computed once from the bones, then kept however far they move.
    EXPECT_TRUE(renderer->GetDirtyAABB());
    // With its bone at the origin the unit square gives a centre of 0.5 and an extent of 0.5;
    // asking for the box is also what stores it and clears the flag.
    AABB first = renderer->GetLocalAABB();
    EXPECT_FALSE(renderer->GetDirtyAABB());
    EXPECT_FLOAT_EQ(first.m_Center.x, 0.5f);
    EXPECT_FLOAT_EQ(first.m_Extent.y, 0.5f);
    Bone(*renderer, 0).SetPosition(Vector3f(100.0f, 0.0f, 0.0f));
    // Even an explicit notice of the change does not bring a new box, because the stored one is
    // used once the flag is clear.
    renderer->TransformChanged();
    EXPECT_FLOAT_EQ(renderer->GetLocalAABB().m_Center.x, 0.5f);
    AABB world;
    renderer->GetWorldAABB(world);
    EXPECT_FLOAT_EQ(world.m_Center.x, 0.5f);

    // With off-screen updates the bounds follow the bones.
    renderer->SetUpdateWhenOffscreen(true);
    renderer->TransformChanged();
    renderer->GetWorldAABB(world);
    // The square's centre at 0.5 plus the bone's 100.
    EXPECT_FLOAT_EQ(world.m_Center.x, 100.5f);
    renderer->SetUpdateWhenOffscreen(false);

    // Setting local bounds clears the flag.
    SkinnedMeshRenderer* other = MakeRenderer(MakeSkinnedMesh(kPos | kNormal, 1), 1);
    other->SetLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
    EXPECT_FALSE(other->GetDirtyAABB());

    // No root bone on a transform scaled by 2: no scale in the matrix, the boxes scaled by 2.
    Transform& root = *other->GetGameObject()->QueryComponent<Transform>();
    root.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    root.SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // The moved and scaled transform is announced before the refresh, so the information is
    // computed again.
    other->TransformChanged();
    other->RefreshTransformInfo();
    const TransformInfo& info = other->GetTransformInfo();
    EXPECT_FLOAT_EQ(info.worldMatrix.Get(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(info.worldMatrix.Get(0, 3), 10.0f);
    // The scale goes into the boxes instead: the centre's y of 1 becomes 2, its x is 0 * 2 + 10,
    // and the extent of 1 becomes 2. The local box is scaled in the same way but not moved.
    EXPECT_FLOAT_EQ(info.worldAABB.m_Center.y, 2.0f);
    EXPECT_FLOAT_EQ(info.worldAABB.m_Center.x, 10.0f);
    EXPECT_FLOAT_EQ(info.worldAABB.m_Extent.x, 2.0f);
    EXPECT_FLOAT_EQ(info.localAABB.m_Center.y, 2.0f);
    EXPECT_FLOAT_EQ(info.localAABB.m_Extent.z, 2.0f);
}

TEST_F(SkinnedMeshRendererTest, MeshMessagesAndVisibilityQueue)
{
    Mesh* mesh = MakeSkinnedMesh(kPos | kNormal, 1);
    SkinnedMeshRenderer* renderer = MakeRenderer(mesh, 1);
    EXPECT_EQ(renderer->GetMesh(), mesh);
    EXPECT_FALSE(renderer->IsInSkinnedUpdateList());
    ShowRenderer(*renderer);
    EXPECT_TRUE(renderer->IsVisibleForSkinning());
    EXPECT_TRUE(renderer->IsInSkinnedUpdateList());
    renderer->SetEnabled(false);
    // The queue is brought up to date explicitly after each change: a visible but disabled
    // renderer leaves it, and enabling puts it back.
    renderer->UpdateVisibleSkinnedMeshQueue(true);
    EXPECT_FALSE(renderer->IsInSkinnedUpdateList());
    renderer->SetEnabled(true);
    renderer->UpdateVisibleSkinnedMeshQueue(true);
    EXPECT_TRUE(renderer->IsInSkinnedUpdateList());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);

    // With off-screen updates (or a root bone) it queues itself again on every pending walk.
    Renderer::UpdateAllPendingRenderers();
    // Without off-screen updates a walk empties the entry and the renderer does not return by
    // itself.
    EXPECT_FALSE(renderer->IsInPendingUpdateList());
    renderer->SetUpdateWhenOffscreen(true);
    // Two rounds are needed to show that the renderer queues itself again after a walk, and not
    // just once when the switch is set.
    for (int frame = 0; frame < 2; ++frame)
    {
        Renderer::UpdateAllPendingRenderers();
        EXPECT_TRUE(renderer->IsInPendingUpdateList());
        EXPECT_TRUE(renderer->IsMatrixDirty());
    }
    renderer->SetUpdateWhenOffscreen(false);
    // One more walk uses up the entry that the last round had left.
    Renderer::UpdateAllPendingRenderers();
    EXPECT_FALSE(renderer->IsInPendingUpdateList());
    renderer->Deactivate(0);
    EXPECT_FALSE(renderer->IsInSkinnedUpdateList());
    // Puts the renderer back after Deactivate, since the pass below must find it to prepare the
    // changed mesh.
    renderer->UpdateVisibleSkinnedMeshQueue(true);

    // A mesh change refills the buffer at the next preparation.
    const int uploads = m_Skin.Count(RecordingVBO::kVertices);
    // The number of vertices stays the same, so the refill comes from the notice of the change and
    // not from a different size.
    const Vector3f positions[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    mesh->SetVertices(positions, 4);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
    EXPECT_EQ(m_Skin.Count(RecordingVBO::kVertices), uploads + 1);

    // A deleted mesh is forgotten; the renderer then draws nothing.
    Forget(mesh);
    // The mesh is taken off the fixture's list before this, so that it is not destroyed a second
    // time at the end.
    DestroyObjectImmediate(mesh);
    EXPECT_EQ(renderer->GetMesh(), nullptr);
    ChannelAssigns channels;
    const int draws = m_Skin.drawCount;
    // Drawing with no mesh returns without a draw call, so a renderer may outlive its mesh.
    renderer->Render(0, channels);
    EXPECT_EQ(m_Skin.drawCount, draws);
}

TEST_F(SkinnedMeshRendererTest, SerializedFormRoundTripsRemapsAndRegistersRenames)
{
    Mesh* mesh = MakeSkinnedMesh(kPos | kNormal, 2);
    SkinnedMeshRenderer* source = MakeRenderer(mesh, 2);
    source->SetQuality(2);
    source->SetUpdateWhenOffscreen(true);
    // The root bone is deliberately one of the listed bones, so its ID turns up twice in the remap
    // check below.
    source->SetRootBone(source->GetBones()[1]);
    // Besides storing the box this clears the dirty flag, which the copy must then read back as
    // false.
    source->SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    const std::vector<std::uint8_t> bytes = WriteObject(*source);

    SkinnedMeshRenderer* copy = Make<SkinnedMeshRenderer>();
    // Reading has to use up the bytes exactly; a difference would mean that writing and reading
    // disagree about a field.
    EXPECT_EQ(ReadObject(bytes, *copy), bytes.size());
    EXPECT_EQ(copy->GetQuality(), 2);
    EXPECT_TRUE(copy->GetUpdateWhenOffscreen());
    EXPECT_EQ(copy->GetBones(), source->GetBones());
    EXPECT_EQ(copy->GetRootBone(), source->GetBones()[1]);
    EXPECT_FALSE(copy->GetDirtyAABB());
    EXPECT_EQ(copy->GetMesh(), mesh);

    // The type tree: version 2, the fields after the renderer's, with their flags.
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, copy, static_cast<int>(sizeof(SkinnedMeshRenderer)));
    copy->TransferTypeTree(transfer);
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<const TypeTree*> children;
    for (const TypeTree& child : tree.m_Children)
        children.push_back(&child);
    ASSERT_GE(children.size(), 7u);
    const char* const names[] = {"m_Quality", "m_UpdateWhenOffscreen", "m_Mesh", "m_Bones",
                                 "m_RootBone", "m_AABB",    "m_DirtyAABB"};
    const char* const types[] = {"int", "bool", "PPtr<Mesh>", "vector", "PPtr<Transform>", "AABB", "bool"};
    const int flags[] = {2048, 2048, 0, 1, 0, 0, 1};
    // The base renderer's fields come first and their number is not fixed here, so the seven are
    // counted from the end.
    const std::size_t first = children.size() - 7;
    for (std::size_t i = 0; i < 7; ++i)
    {
        const TypeTree& node = *children[first + i];
        EXPECT_EQ(node.m_Name, names[i]);
        EXPECT_EQ(node.m_Type, types[i]);
        // The bits 0x4000 and 0x8000 are masked out, so the table lists only the other flags; the
        // first of them is tested on its own below.
        EXPECT_EQ(node.m_MetaFlag & ~(0x4000 | 0x8000), flags[i]) << names[i];
    }
    // A bool takes a single byte, so padding is needed before the mesh reference that follows it.
    EXPECT_NE(children[first + 1]->m_MetaFlag & 0x4000, 0) << "aligned after m_UpdateWhenOffscreen";

    // The remap pass visits the mesh, every bone and the root bone, after the renderer's own.
    RecordingIDFunctor functor;
    RemapTransfer remap(functor, true);
    copy->TransferRemap(remap);
    ASSERT_GE(functor.seen.size(), 4u);
    // Only the last four are compared, because the base renderer reports references of its own
    // before them. The order is the mesh, bone 0, bone 1 and the root bone, which is bone 1 again.
    const std::vector<int> tail(functor.seen.end() - 4, functor.seen.end());
    EXPECT_EQ(tail, (std::vector<int>{mesh->GetInstanceID(), source->GetBones()[0].GetInstanceID(),
                                      source->GetBones()[1].GetInstanceID(), source->GetBones()[1].GetInstanceID()}));

    const std::set<std::string>* mesh_renames = GetFieldRenames("SkinnedMeshRenderer", "m_Mesh");
    ASSERT_NE(mesh_renames, nullptr);
    // Data stored under the name m_LodMesh is thus accepted for m_Mesh.
    EXPECT_EQ(mesh_renames->count("m_LodMesh"), 1u);
    const std::set<std::string>* skipped = GetFieldRenames("SkinnedMeshRenderer", "m_DisableAnimationWhenOffscreen");
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->count("m_Animation"), 1u);
}
} // namespace
