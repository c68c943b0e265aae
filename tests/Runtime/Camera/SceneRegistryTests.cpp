/*
 * Exercises the scene's renderer registry and its culling pass, together with the renderer state
 * they build on: lightmap index, cached bounds, custom properties and the LOD fade keyword. Most
 * cases put a fresh scene in the manager context, register fake renderers, run Cull with a
 * callback and read back node order, visibility bits or the counters the fakes keep. A frame here
 * is one or more Cull calls closed by ReportBecameInvisible. Removals made under a lock stay
 * pending until ProcessPendingRemovals. Many fakes live on the stack while the scene lasts until
 * tear-down, so a case takes them out before its body ends.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererTestSupport.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "External/shaderlang/Library/intshader.h"
#include "TestSupport/LogCapture.h"

#include <memory>
#include <random>

namespace
{
// The default extent of 0.5 gives a unit cube: BoxAt(1) spans x from 0.5 to 1.5.
AABB BoxAt(float x, float y = 0.0f, float z = 0.0f, float extent = 0.5f)
{
    return AABB(Vector3f(x, y, z), Vector3f(extent, extent, extent));
}

// Accepts whatever it is offered, so the nodes that end up visible are decided by Cull's own
// tests.
int KeepAll(void*, const SceneNode&, const AABB&)
{
    return 1;
}

// Counts the nodes that get as far as the callback. The user data passed to Cull must point to an
// int that the caller has set to its starting value.
int CountingCallback(void* userData, const SceneNode&, const AABB&)
{
    ++*static_cast<int*>(userData);
    return 1;
}

// Compares whole messages, so a text that merely occurs inside a longer message is not counted.
int ErrorsOf(LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.message == text ? 1 : 0;
    return count;
}

// Gives each case its own scene, reachable both through m_Scene and as the kScene manager.
class SceneRegistryTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        // The base set-up installs the recording device and the pipeline hooks, so they are in
        // place before the scene is created.
        SceneFixture::SetUp();
        m_Scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, m_Scene);
    }
    void TearDown() override
    {
        // The context lets go of the scene first, so that nothing can look up a scene that is
        // being destroyed.
        SetManagerInContext(kScene, nullptr);
        // Null when the case destroyed the scene itself, as the destructor case does.
        if (m_Scene != nullptr)
            DestroyObjectImmediate(m_Scene);
        SceneFixture::TearDown();
    }
    // The default argument is built anew for each call, so changes made to one pass's parameters
    // do not carry over to the next.
    void CullOnce(CullingParameters p = CubeParameters())
    {
        m_Scene->Cull(p, &KeepAll, nullptr, nullptr);
    }

    Tovak::Scene* m_Scene = nullptr;
};
} // namespace

// Runs each index through the setter and compares the stored byte, the signed reading, the
// lightmapped flag and the log.
TEST(BaseRendererTest, LightmapIndexTable)
{
    struct Case
    {
        int given;
        int stored;
        int read;
        bool lightmapped;
        bool logs;
    };
    // 255 is the stored form of no lightmap: -1 and 255 both store it silently and read back as
    // -1. 254 reads back as itself but does not count as lightmapped. 256 and -2 fall outside the
    // accepted values, so each stores 255 and logs one error.
    const Case cases[] = {{-1, 255, -1, false, false}, {255, 255, -1, false, false}, {254, 254, 254, false, false},
                          {3, 3, 3, true, false},       {256, 255, -1, false, true},  {-2, 255, -1, false, true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        FakeRenderer renderer;
        // Starting from 7 shows that a refused index replaces the old one with 255 instead of
        // leaving it in place.
        renderer.SetLightmapIndexInt(7);
        renderer.SetLightmapIndexInt(c.given);
        EXPECT_EQ(c.stored, renderer.GetLightmapIndex()) << c.given;
        EXPECT_EQ(c.read, renderer.GetLightmapIndexInt()) << c.given;
        EXPECT_EQ(c.lightmapped, renderer.IsLightmapped()) << c.given;
        EXPECT_EQ(c.logs ? 1 : 0, ErrorsOf(log, "Lightmap index must be less than 256")) << c.given;
    }
}

TEST(BaseRendererTest, DefaultsAndWorldBoundsRefreshOnce)
{
    FakeRenderer renderer(BoxAt(1.0f));
    EXPECT_EQ(kRendererMesh, renderer.GetRendererType());
    EXPECT_EQ(255, renderer.GetLightmapIndex());
    EXPECT_TRUE(renderer.GetCastShadows() && renderer.GetReceiveShadows());
    EXPECT_FALSE(renderer.GetVisibleInSceneFlag());
    EXPECT_TRUE(renderer.IsMatrixDirty() && renderer.IsBoundsDirty());
    EXPECT_EQ(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), renderer.GetLightmapTilingOffset());
    EXPECT_EQ(0.0f, renderer.GetSortingFudge());
    // A renderer with default settings maps a subset index to itself.
    EXPECT_EQ(5, renderer.GetSubsetIndex(5));
    EXPECT_EQ(0, renderer.GetStaticBatchIndex());
    AABB bounds;
    // The first call updates the transform data and clears both dirty flags; the second is
    // answered from the cache, which is why transformUpdates stays at 1.
    renderer.GetWorldAABB(bounds);
    renderer.GetWorldAABB(bounds);
    EXPECT_EQ(1, renderer.transformUpdates);
    EXPECT_FALSE(renderer.IsMatrixDirty() || renderer.IsBoundsDirty());
    EXPECT_EQ(1.0f, bounds.m_Center.x);
}

// Follows a property block into a material: only properties the pass refers to are written, and
// the return value tells whether the renderer had a block to apply.
TEST_F(SceneRegistryTest, ApplyCustomPropertiesWritesWhatThePassReads)
{
    LogCapture quiet;
    // The pass reads _Color and _Shininess in its Material block and _Warp as a texture matrix.
    // _Warp is not declared under Properties, so it shows that the pass's use decides, not the
    // declaration.
    Tovak::Material* material = Tovak::Material::CreateMaterialFromText(
        "Shader \"Reads\" { Properties { _Color (\"c\", Color) = (1,0,0,1) _Shininess (\"s\", Float) = 0.5 } "
        "SubShader { Pass { Material { Diffuse [_Color] Shininess [_Shininess] } "
        "SetTexture [_MainTex] { matrix [_Warp] combine texture } } } }",
        0);
    ASSERT_NE(nullptr, material);
    ShaderLang::SubShader* subShader = material->GetShader()->GetShaderLangShader()->GetSubShader(0);
    ASSERT_NE(nullptr, subShader);
    FastPropertyName color, shininess, warp, square;
    color.Init("_Color");
    shininess.Init("_Shininess");
    warp.Init("_Warp");
    square.Init("_Square");

    FakeRenderer renderer;
    // No block has been set yet, hence false.
    EXPECT_FALSE(renderer.ApplyCustomProperties(*material, *subShader, 0));

    MaterialPropertyBlock block;
    // The block's values differ from the shader's defaults (0.25 against 0.5, green against red),
    // so a write that did not happen would be noticed.
    block.AddFloat(shininess, 0.25f);
    block.AddVector(color, Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = static_cast<float>(i);
    block.AddMatrix(warp, matrix);
    const float two[4] = {1, 2, 3, 4};
    // The pass never mentions _Square, so this entry must not reach the material.
    block.AddProperty(square, two, 2, 2, 1);
    renderer.SetCustomProperties(&block);

    // A pass that reads nothing: true, nothing written.
    ShaderLang::SubShader empty;
    empty.AddPass(new ShaderLang::Pass(ShaderLang::Pass::kNormalPass));
    // Drops the calls recorded so far, so the check for an empty list covers only the pass that
    // reads nothing.
    m_Device.ClearCalls();
    EXPECT_TRUE(renderer.ApplyCustomProperties(*material, empty, 0));
    EXPECT_TRUE(m_Device.GetCalls().empty());

    EXPECT_TRUE(renderer.ApplyCustomProperties(*material, *subShader, 0));
    EXPECT_EQ(0.25f, material->GetFloat(shininess));
    EXPECT_EQ(1.0f, material->GetColor(color).g);
    EXPECT_EQ(15.0f, material->GetMatrix(warp).m_Data[15]);
    EXPECT_FALSE(material->HasProperty(square));
    // Three properties are written, yet the cached pass state is cleared once for the whole call,
    // not once per property.
    int clears = 0;
    for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
        clears += call.slot == static_cast<int>(GfxSlot::ClearCachedPassState) ? 1 : 0;
    EXPECT_EQ(1, clears);
    // The block was declared after the renderer and is destroyed before it, so the renderer gives
    // it up while both exist.
    renderer.SetCustomProperties(nullptr);
    // The shader goes too: its passes hold this device's handles.
    Shader* shader = material->GetShader();
    DestroyObjectImmediate(material);
    DestroyObjectImmediate(shader);
}

// Checks which fade values switch the keyword and where the two numbers land in the built-in scale
// vector.
TEST_F(SceneRegistryTest, LODFadeKeywordAndScaleVector)
{
    const int keyword = GetShaderKeywordIndex("ENABLE_LOD_FADE");
    // Of these values only 0.999 leaves the keyword off. Its neighbours on both sides, 0.9989 and
    // 1.0, turn it on, so a plain threshold comparison would not satisfy the table.
    const struct
    {
        float fade;
        bool enabled;
    } cases[] = {{0.999f, false}, {0.9989f, true}, {1.0f, true}};
    for (const auto& c : cases)
    {
        SetupLODFadeForObject(m_Device, c.fade, 0.5f);
        EXPECT_EQ(c.enabled, GlobalShaderKeywords.IsEnabled(keyword)) << c.fade;
    }
    int index = -1;
    ASSERT_TRUE(BuiltinShaderParamNames::FindVector("tovak_Scale", index));
    // The vector still holds the last row: z is its fade of 1.0 and w is the 0.5 passed along with
    // it.
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 1.0f, 0.5f), m_Device.GetBuiltinParamValues().vectors[index]);
    // The keyword set is global to the process, so the keyword must not stay on for later cases.
    GlobalShaderKeywords.Disable(keyword);
}

// Nodes are kept without gaps, and a handle is an index into them. Removing a node therefore
// changes the handle of the last one, and its renderer has to be told.
TEST_F(SceneRegistryTest, RemovalMovesTheLastNodeIntoTheHole)
{
    FakeRenderer a(BoxAt(0)), b(BoxAt(1)), c(BoxAt(2));
    EXPECT_EQ(0, Register(*m_Scene, a));
    EXPECT_EQ(1, Register(*m_Scene, b));
    EXPECT_EQ(2, Register(*m_Scene, c));
    EXPECT_EQ(-1, m_Scene->GetNode(0).staticObjectIndex);

    // The last node: only shrinks, nobody told.
    Unregister(*m_Scene, c);
    EXPECT_EQ(2, m_Scene->GetNodeCount());
    EXPECT_TRUE(b.handlesTold.empty());

    // A middle node: the last one moves in, keeps its dirty mark, arrives visible.
    Register(*m_Scene, c);
    CullOnce();
    EXPECT_EQ(1, c.becameVisible);
    // Marking the same handle twice puts it on the dirty list once.
    m_Scene->SetRendererDirty(c.handle);
    m_Scene->SetRendererDirty(c.handle);
    EXPECT_EQ(1u, m_Scene->GetDirtyList().size());
    // Removing slot 1 moves c there from slot 2, so c is told its new handle, 1.
    Unregister(*m_Scene, b);
    EXPECT_EQ(std::vector<int>{1}, c.handlesTold);
    EXPECT_EQ(&c, m_Scene->GetNode(1).renderer);
    // The current-frame bit moves along with the node but the reported bit does not, which leads
    // to the second report below.
    EXPECT_EQ(kVisibleCurrentFrame, m_Scene->GetVisibility(1));
    // The old entry 2 stays on the list beside the new entry 1, although only slots 0 and 1
    // remain. Whatever walks the list has to cope with an index past the end.
    EXPECT_EQ((std::vector<int>{2, 1}), m_Scene->GetDirtyList());
    // The specified quirk: reported visible again at the next pass, kept or not.
    CullingParameters nothing = CubeParameters();
    // An empty culling mask rejects every layer, so the report cannot come from c being kept in
    // this pass.
    nothing.cullingMask = 0;
    m_Scene->Cull(nothing, &KeepAll, nullptr, nullptr);
    EXPECT_EQ(2, c.becameVisible);
    EXPECT_TRUE(m_Scene->GetDirtyList().empty());

    LogCapture log;
    // With two nodes left, 7 and -1 are both out of range; each returns null and logs once.
    EXPECT_EQ(nullptr, m_Scene->RemoveRenderer(7));
    EXPECT_EQ(nullptr, m_Scene->RemoveRenderer(-1));
    EXPECT_EQ(2, ErrorsOf(log, "Invalid SceneHandle"));
    // Removing a moves c from slot 1 to slot 0, so c leaves by its updated handle.
    Unregister(*m_Scene, a);
    Unregister(*m_Scene, c);
}

// While changes are locked an addition is refused with -1, whereas a removal returns the renderer
// at once but leaves its node in place, marked as pending.
TEST_F(SceneRegistryTest, LockedChangesAreRefusedOrDeferred)
{
    FakeRenderer a(BoxAt(0)), b(BoxAt(1));
    Register(*m_Scene, a);
    m_Scene->SetChangesLocked(true);
    EXPECT_EQ(-1, m_Scene->AddRenderer(b));
    EXPECT_EQ(&a, m_Scene->RemoveRenderer(a.handle));
    // The scene is called directly here, so the case resets the handle itself.
    a.handle = -1;
    m_Scene->SetChangesLocked(false);
    // Unlocking alone removes nothing: the node stays until ProcessPendingRemovals, and culling
    // skips it meanwhile.
    EXPECT_EQ(1, m_Scene->GetNodeCount());
    EXPECT_EQ(1, m_Scene->GetNode(0).pendingRemoval);
    int kept = 0;
    CullingParameters p = CubeParameters();
    m_Scene->Cull(p, &CountingCallback, &kept, nullptr);
    EXPECT_EQ(0, kept);
    m_Scene->ProcessPendingRemovals();
    EXPECT_EQ(0, m_Scene->GetNodeCount());
}

// The pending list holds node indices, so it has to be corrected when an ordinary removal moves a
// pending node.
TEST_F(SceneRegistryTest, UnlockedRemovalAfterAPendingOneKeepsThePendingListRight)
{
    FakeRenderer a(BoxAt(0)), b(BoxAt(1)), c(BoxAt(2));
    Register(*m_Scene, a);
    Register(*m_Scene, b);
    Register(*m_Scene, c);
    m_Scene->SetChangesLocked(true);
    Unregister(*m_Scene, c); // pending: the last node
    m_Scene->SetChangesLocked(false);
    // Slot 2, already pending, moves to slot 0, and the list changes from {2} to {0}. Its renderer
    // has already left and is not told.
    Unregister(*m_Scene, a); // moves the pending node into slot 0
    EXPECT_TRUE(c.handlesTold.empty());
    EXPECT_EQ(std::vector<int>{0}, m_Scene->GetPendingRemovals());
    LogCapture log;
    // Removing slot 0 brings b back from slot 1 to slot 0. An index left at 2 would show up as an
    // invalid handle in the log.
    m_Scene->ProcessPendingRemovals();
    EXPECT_EQ(0, ErrorsOf(log, "Invalid SceneHandle"));
    ASSERT_EQ(1, m_Scene->GetNodeCount());
    EXPECT_EQ(&b, m_Scene->GetNode(0).renderer);
    EXPECT_EQ(0, b.handle);
    EXPECT_EQ(-1, c.handle);
    Unregister(*m_Scene, b);
}

// Once its removal is pending, a renderer may be freed by its owner, so later passes must not
// follow the node's pointer.
TEST_F(SceneRegistryTest, RendererDestroyedWhilePendingIsNeverTouched)
{
    auto doomed = std::make_unique<FakeRenderer>(BoxAt(0));
    FakeRenderer other(BoxAt(1));
    Register(*m_Scene, *doomed);
    Register(*m_Scene, other);
    // Marked before the removal, so the dirty list still names this node after its renderer is
    // gone.
    m_Scene->SetRendererDirty(doomed->handle);
    m_Scene->SetChangesLocked(true);
    Unregister(*m_Scene, *doomed);
    m_Scene->SetChangesLocked(false);
    doomed.reset();
    // Another pass before the removals are processed: the dirty pass skips the pending node.
    CullOnce();
    m_Scene->ProcessPendingRemovals();
    EXPECT_EQ(1, m_Scene->GetNodeCount());
    Unregister(*m_Scene, other);
}

// Calls the filter directly with a node and a box, without registering anything, so each row tests
// one rule on its own.
TEST_F(SceneRegistryTest, NodeFilters)
{
    const CullingParameters base = CubeParameters();
    const AABB box = BoxAt(0.0f, 0.0f, 5.0f);
    FakeRenderer renderer;
    struct Case
    {
        const char* name;
        // A plain function pointer; the rows' lambdas can convert to it because they capture
        // nothing.
        void (*setup)(SceneNode&, CullingParameters&);
        bool passes;
    };
    // Indexed by LOD group. It is static so that the lambdas can use it without a capture.
    static const std::uint8_t groupMasks[2] = {0, 0x2};
    // Mask 0x7fffffff clears bit 31 alone, and layer 32 has no bit in the mask. A lodMask of 0
    // passes regardless of the group's mask; otherwise the two must share a bit, so 2 against
    // group 0's mask of 0 fails.
    const Case cases[] = {
        {"layer 31", [](SceneNode& n, CullingParameters&) { n.layer = 31; }, true},
        {"layer 31 masked out", [](SceneNode& n, CullingParameters& p) { n.layer = 31; p.cullingMask = 0x7fffffff; },
         false},
        {"layer 32", [](SceneNode& n, CullingParameters&) { n.layer = 32; }, false},
        {"no renderer", [](SceneNode& n, CullingParameters&) { n.renderer = nullptr; }, false},
        {"pending", [](SceneNode& n, CullingParameters&) { n.pendingRemoval = 1; }, false},
        {"LOD mask 0", [](SceneNode& n, CullingParameters& p) { n.lodMask = 0; p.lodMasks = groupMasks; }, true},
        {"group 0 with a mask", [](SceneNode& n, CullingParameters& p) { n.lodMask = 2; p.lodMasks = groupMasks; },
         false},
        {"group 1 sharing a bit",
         [](SceneNode& n, CullingParameters& p) {
             // 3 & 0x2 is 2, so the node shares a bit with group 1 and passes.
             n.lodGroupIndex = 1;
             n.lodMask = 3;
             p.lodMasks = groupMasks;
         },
         true},
        {"spherical, distance 0",
         [](SceneNode&, CullingParameters& p) { p.cullType = kCullTypeSphericalLayerDistances; }, true},
        {"spherical, exactly at D",
         [](SceneNode&, CullingParameters& p) {
             // The limit is inclusive: the box is centred 5 from the origin, which equals D. In
             // the row above, a distance of 0 means no limit.
             p.cullType = kCullTypeSphericalLayerDistances;
             p.layerFarCullDistances[0] = 5.0f;
         },
         true},
        {"spherical, beyond D",
         [](SceneNode&, CullingParameters& p) {
             // Rejected although the near face, at z = 4.5, is closer than 4.9, which fits a
             // distance taken to the centre of the box.
             p.cullType = kCullTypeSphericalLayerDistances;
             p.layerFarCullDistances[0] = 4.9f;
         },
         false},
        {"planar, far distance 4",
         [](SceneNode&, CullingParameters& p) {
             // Along z the box spans 4.5 to 5.5: wholly beyond a far distance of 4, but straddling
             // 5 in the next row, where it is kept.
             p.cullType = kCullTypePlanarLayerDistances;
             p.layerFarCullDistances[0] = 4.0f;
         },
         false},
        {"planar, far distance 5",
         [](SceneNode&, CullingParameters& p) {
             p.cullType = kCullTypePlanarLayerDistances;
             p.layerFarCullDistances[0] = 5.0f;
         },
         true},
    };
    for (const Case& c : cases)
    {
        // A new node and a fresh copy of the parameters keep one row's changes out of the next.
        SceneNode node;
        node.renderer = &renderer;
        CullingParameters p = base;
        c.setup(node, p);
        EXPECT_EQ(c.passes, Tovak::Scene::NodePassesFilters(node, box, p)) << c.name;
    }
}

// Follows one renderer as it appears, stays and leaves, checking the visibility bits and that each
// message is sent once.
TEST_F(SceneRegistryTest, VisibilityStatesOverThreeFrames)
{
    FakeRenderer a(BoxAt(0)), away(BoxAt(50));
    Register(*m_Scene, a);
    Register(*m_Scene, away);
    CullOnce();
    EXPECT_EQ(kVisibleCurrentFrame | kBecameVisibleReported, m_Scene->GetVisibility(0));
    EXPECT_EQ(0, m_Scene->GetVisibility(1));
    EXPECT_EQ(1, a.becameVisible);
    // A second pass (a projector) keeps it too: still visible, not reported again.
    int kept = 0;
    CullingParameters p = CubeParameters();
    m_Scene->Cull(p, &CountingCallback, &kept, nullptr);
    EXPECT_EQ(1, kept);
    EXPECT_EQ(1, a.becameVisible);

    // Closing the frame turns the current bit into the previous bit and drops the reported bit.
    m_Scene->ReportBecameInvisible();
    EXPECT_EQ(kVisiblePreviousFrame, m_Scene->GetVisibility(0));
    CullOnce();
    // The previous-frame bit shows that a was already visible, so no new message is sent.
    EXPECT_EQ(kVisiblePreviousFrame | kVisibleCurrentFrame, m_Scene->GetVisibility(0));
    EXPECT_EQ(1, a.becameVisible);

    m_Scene->ReportBecameInvisible();
    EXPECT_EQ(0, a.becameInvisible);
    // Moving a renderer takes both marks: MarkDirty for its own cached bounds, and
    // SetRendererDirty so that the scene refreshes the node's box in the next pass.
    a.worldBounds = BoxAt(50);
    a.MarkDirty();
    m_Scene->SetRendererDirty(a.handle);
    CullOnce();
    // Previous without current means that a has just left view; the next report sends the message
    // and clears the bits.
    EXPECT_EQ(kVisiblePreviousFrame, m_Scene->GetVisibility(0));
    m_Scene->ReportBecameInvisible();
    EXPECT_EQ(1, a.becameInvisible);
    EXPECT_FALSE(a.GetVisibleInSceneFlag());
    EXPECT_EQ(0, m_Scene->GetVisibility(0));
    Unregister(*m_Scene, away);
    Unregister(*m_Scene, a);
}

TEST_F(SceneRegistryTest, IntermediateRenderersAreCulledWithoutVisibility)
{
    FakeRenderer registered(BoxAt(0));
    Register(*m_Scene, registered);
    // The case does not delete these two; after being added they are left to the scene, which
    // drops them in ClearIntermediateRenderers.
    auto* inside = new IntermediateRenderer(Matrix4x4f::identity, BoxAt(0), nullptr, PPtr<Tovak::Material>(), 0,
                                            true, true, 0);
    auto* outside = new IntermediateRenderer(Matrix4x4f::identity, BoxAt(40), nullptr, PPtr<Tovak::Material>(), 0,
                                             true, true, 0);
    m_Scene->AddIntermediateRenderer(inside);
    m_Scene->AddIntermediateRenderer(outside);
    std::vector<const BaseRenderer*> kept;
    CullingParameters p = CubeParameters();
    m_Scene->Cull(
        p,
        [](void* userData, const SceneNode& node, const AABB&) {
            static_cast<std::vector<const BaseRenderer*>*>(userData)->push_back(node.renderer);
            return 1;
        },
        &kept, nullptr);
    // The order counts as well: registered renderers come first, then intermediate ones. The box
    // at 40 is culled.
    EXPECT_EQ(kept, (std::vector<const BaseRenderer*>{&registered, inside}));
    // Only registered renderers take part in the visibility report.
    EXPECT_EQ(1, registered.becameVisible);
    m_Scene->ClearIntermediateRenderers();
    Unregister(*m_Scene, registered);
}

// Destroys a scene that still has renderers: each handle must become -1, and two leftovers give
// one message, not two.
TEST_F(SceneRegistryTest, DestructorDetachesRemainingRenderersAndLogsOnce)
{
    FakeRenderer a(BoxAt(0)), b(BoxAt(1));
    Register(*m_Scene, a);
    Register(*m_Scene, b);
    LogCapture log;
    DestroyObjectImmediate(m_Scene);
    SetManagerInContext(kScene, nullptr);
    // Keeps TearDown from destroying the scene a second time.
    m_Scene = nullptr;
    EXPECT_EQ(-1, a.handle);
    EXPECT_EQ(-1, b.handle);
    EXPECT_EQ(1, ErrorsOf(log, "Scene is being destroyed while there are hidden renderers that are using it. This "
                               "is likely an editor script creating objects with hideFlags and leaving them enabled."));
}

// Compares Cull with a direct plane test on every box, using enough nodes to leave the small-scene
// path.
TEST_F(SceneRegistryTest, LargeScenesMatchABruteForceTest)
{
    // The fixed seed repeats the same boxes on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-30.0f, 30.0f);
    std::vector<std::unique_ptr<FakeRenderer>> renderers;
    for (int i = 0; i < 1200; ++i) // past the on-stack index buffer
    {
        renderers.push_back(std::make_unique<FakeRenderer>(
            BoxAt(position(random), position(random), position(random), 1.0f), i % 3));
        Register(*m_Scene, *renderers.back());
    }
    CullingParameters p = CubeParameters();
    // Keeps layers 0 and 1; the renderers cycle through layers 0 to 2, so a third of them is
    // filtered out by layer.
    p.cullingMask = 0x3;
    std::vector<const BaseRenderer*> expected;
    // Built in registration order, because the vectors are compared element by element and Cull
    // must keep that order.
    for (const auto& renderer : renderers)
        if (renderer->layer != 2 && IntersectAABBPlaneBounds(renderer->worldBounds, p.planes, 6))
            expected.push_back(renderer.get());
    struct Collect
    {
        static int Callback(void* userData, const SceneNode& node, const AABB&)
        {
            static_cast<std::vector<const BaseRenderer*>*>(userData)->push_back(node.renderer);
            return 1;
        }
    };
    std::vector<const BaseRenderer*> actual;
    m_Scene->Cull(p, &Collect::Callback, &actual, nullptr);
    EXPECT_EQ(expected, actual);
    // Two empty lists would match too, so at least one box has to be inside.
    EXPECT_FALSE(expected.empty());
    for (auto& renderer : renderers)
        renderer->handle = -1;
    // Taking nodes from the end leaves no hole to fill, so no renderer is given a new handle after
    // the reset above.
    while (m_Scene->GetNodeCount() > 0)
        m_Scene->RemoveRenderer(m_Scene->GetNodeCount() - 1);
}
