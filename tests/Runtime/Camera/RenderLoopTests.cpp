// The render loops on the recording device: records, pass selection, sort orders, batching,
// renderables and replacement drawing, with hand-built shaders and fake renderers.
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Camera/ShaderSceneSupport.h"

#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderPassOrder.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Threads/JobScheduler.h"
#include "TestSupport/LogCapture.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// A renderer that logs its draws by name into a shared list.
class LoopRenderer : public BaseRenderer
{
public:
    // The log is held by reference and is not owned, so it has to outlive the renderer. The
    // fixture passes its m_Log, and all renderers of one test share it, which is what makes the
    // order of the entries comparable.
    LoopRenderer(std::vector<std::string>& log, std::string name) : BaseRenderer(kRendererMesh), m_Log(log), m_Name(std::move(name)) {}

    void Render(int subsetIndex, const ChannelAssigns&) override
    {
        // Slot 0 logs the bare name and a later slot appends its index, so "A", "A1", "A2" are
        // slots 0, 1 and 2 of one renderer. An object drawn by two passes logs the same entry
        // twice.
        m_Log.push_back(subsetIndex == 0 ? m_Name : m_Name + std::to_string(subsetIndex));
        // The hook runs inside the draw, while the device still holds the state set up for it.
        // Tests use this to sample shader values or flags per draw, which could not be read back
        // once the loop has moved on.
        if (onRender)
            onRender(*this);
    }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    float GetSortingFudge() const override { return fudge; }
    int GetMaterialCount() const override { return static_cast<int>(materials.size()); }
    PPtr<Tovak::Material> GetMaterial(int index) const override
    {
        return PPtr<Tovak::Material>(materials[static_cast<size_t>(index)]);
    }
    int GetStaticBatchIndex() const override { return staticBatchIndex; }
    // Keeps only the pointer. Whoever sets a block has to clear it again before the block goes out
    // of scope.
    void SetCustomProperties(MaterialPropertyBlock* block) { m_CustomProperties = block; }

    std::vector<Tovak::Material*> materials;
    float fudge = 0.0f;
    int staticBatchIndex = 0;
    std::function<void(LoopRenderer&)> onRender;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// Logs "R<queue>" when the loop reaches it; may act from inside the call.
class LoggingRenderable : public Renderable
{
public:
    explicit LoggingRenderable(std::vector<std::string>& log) : m_Log(log) {}
    void RenderRenderable(int queue) override
    {
        m_Log.push_back("R" + std::to_string(queue));
        // One entry per call, so the size of the vector also tells how often this renderable ran.
        insideVertexLit.push_back(IsInsideVertexLitObjects());
        if (action)
            action();
    }
    std::function<void()> action;
    std::vector<bool> insideVertexLit;

private:
    std::vector<std::string>& m_Log;
};

// Fixture that builds a small scene by hand. AddObject, AddLight and AddRenderable fill it, Run
// draws it through the camera's loop, and the tests then compare m_Log, the recorded device calls
// and the records the loop keeps. The nodes are passed to the loop directly, so what is visible is
// exactly what a test has put into m_Nodes.
class RenderLoopTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_Shaders.Begin();
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, m_Settings);
        // Black ambient light keeps the ambient term out of the light values that the tests read.
        m_Settings->SetAmbientLight(ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        m_Quality = NewTestObject<QualitySettings>();
        m_Quality->ResetDefaults();
        // The quality manager found here is remembered and put back in TearDown, unlike the render
        // settings, whose slot is simply cleared.
        m_PreviousQuality = GetManagerPtrFromContext(kQualitySettings);
        SetManagerInContext(kQualitySettings, m_Quality);
        m_Device.dynamicVBOAnswer = &m_VBO;
        m_Camera = NewCamera("Cam");
        // The camera sits ten units behind the origin, so an object at depth z is z + 10 away. The
        // expected distances rest on this: z = 2 gives 12, and its square 144.
        m_Camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
        m_Camera->SetFar(100.0f);
        GetRenderManager().SetCurrentCamera(m_Camera);
        // The records point at the nodes, and some tests compare these addresses. With room
        // reserved, adding up to 16 nodes does not move the earlier ones.
        m_Nodes.reserve(16);
    }
    void TearDown() override
    {
        // The manager was given raw pointers to objects that this fixture owns, so they are taken
        // out before the fixture's members are destroyed. A renderable that removed itself during
        // a test is passed here a second time.
        for (Renderable* renderable : m_Renderables)
            GetRenderManager().RemoveRenderable(renderable);
        // Ends the light culling while the settings, which own the light manager, still exist.
        // They are destroyed further down.
        m_Settings->GetLightManager().EndLightCulling();
        m_Renderers.clear();
        SceneFixture::TearDown();
        // Each manager leaves the context before it is destroyed, so that the context never holds
        // a pointer to a dead object.
        SetManagerInContext(kQualitySettings, m_PreviousQuality);
        DestroySingleObject(m_Quality);
        SetManagerInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        m_Shaders.End();
        GlobalShaderKeywords.Reset();
    }

    static Tovak::Material* MakeMaterial(const std::string& text)
    {
        // Takes up whatever is logged while the text is parsed, for the duration of this function
        // only. A test that counts log entries opens its own capture afterwards.
        LogCapture quiet;
        Tovak::Material* material = Tovak::Material::CreateMaterialFromText(text.c_str(), 0);
        EXPECT_NE(material, nullptr) << text;
        return material;
    }
    // One subshader, a pass per light mode ("" for a pass without the tag).
    static Tovak::Material* PassesMaterial(const std::string& name, std::initializer_list<const char*> modes,
                                           int queue = -1)
    {
        std::string text = "Shader \"" + name + "\" { SubShader { ";
        // The queue is written as an offset from Geometry, which is 2000. 2501 becomes
        // "Geometry+501", while 1000 becomes "Geometry-1000", where the minus comes from the
        // number itself, so only the plus has to be added. A negative argument leaves the tag out
        // and the default queue in force.
        if (queue >= 0)
            text += "Tags { \"Queue\" = \"Geometry" + std::string(queue >= 2000 ? "+" : "") +
                    std::to_string(queue - 2000) + "\" } ";
        for (const char* mode : modes)
            text += *mode ? std::string("Pass { Tags { \"LightMode\" = \"") + mode + "\" } } " : "Pass { } ";
        return MakeMaterial(text + "} }");
    }

    // A renderer with one node centred at the point.
    LoopRenderer& AddObject(const std::string& name, std::vector<Tovak::Material*> materials,
                            const Vector3f& center = Vector3f(0.0f, 0.0f, 0.0f))
    {
        // Each renderer is allocated on its own, so the returned reference and the pointer in the
        // node stay valid when the vector grows.
        m_Renderers.push_back(std::make_unique<LoopRenderer>(m_Log, name));
        LoopRenderer& renderer = *m_Renderers.back();
        renderer.materials = std::move(materials);
        VisibleNode& node = m_Nodes.emplace_back();
        node.renderer = &renderer;
        node.transformInfo.worldMatrix.SetTranslate(center);
        node.transformInfo.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        node.transformInfo.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        return renderer;
    }
    LoggingRenderable& AddRenderable(int queue)
    {
        m_OwnedRenderables.push_back(std::make_unique<LoggingRenderable>(m_Log));
        GetRenderManager().AddRenderable(queue, m_OwnedRenderables.back().get());
        // The second list keeps the plain pointers for TearDown, which has to unregister them
        // while m_OwnedRenderables still keeps the objects alive.
        m_Renderables.push_back(m_OwnedRenderables.back().get());
        return *m_OwnedRenderables.back();
    }
    Light* AddLight(int type, const Vector3f& position, int renderMode = kLightRenderModeAuto)
    {
        Tovak::GameObject* gameObject = CreateGameObject("L", "Transform", "Light", nullptr);
        // The base fixture's list takes the instance ID and not the pointer.
        m_Objects.push_back(gameObject->GetInstanceID());
        Light* light = gameObject->QueryComponent<Light>();
        light->SetType(type);
        light->SetRange(20.0f);
        light->SetIntensity(1.0f);
        light->SetRenderMode(renderMode);
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        // The light is told about the new position by hand, and only then is the main light chosen
        // again. In the other order the choice would be made from the old position.
        light->TransformChanged();
        m_Settings->GetLightManager().RecalculateMainLight();
        return light;
    }
    // Draws the nodes once. The tests use path 0 for the vertex-lit loop, 1 for the forward loop
    // and 2 for the deferred path. The log starts empty on each run, but the recorded device calls
    // do not: a test that counts them calls ClearCalls first.
    void Run(int path)
    {
        m_Log.clear();
        DoRenderLoop(Loop(), path, m_Nodes, false);
    }
    RenderLoop& Loop() { return m_Camera->GetRenderLoop(); }
    int Count(int slot) { return m_Device.CountSlot(slot); }
    // The result points into the device's own call list, so it is to be used before anything more
    // is recorded or cleared.
    std::vector<const RecordingGfxDevice::Call*> CallsOf(int slot)
    {
        std::vector<const RecordingGfxDevice::Call*> calls;
        for (const RecordingGfxDevice::Call& call : m_Device.GetCalls())
            if (call.slot == slot)
                calls.push_back(&call);
        return calls;
    }
    // Returns the current level by reference, so a test changes the limit the loop sees by
    // assigning to a member.
    QualitySetting& Quality()
    {
        return m_Quality->GetQualitySettings()[static_cast<size_t>(m_Quality->GetCurrentIndex())];
    }
    // Reads the value the device holds at this moment. For the value of one particular draw, call
    // it from that renderer's onRender.
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParamNames::FindVector(name, index)) << name;
        return m_Device.GetBuiltinParamValues().vectors[index];
    }
    // Light modes of the sorted pass records of one object. A loop keeps the records of the pass
    // it drew last, the transparent one: cases that look at them use transparent queues.
    static std::vector<int> ModesOf(const RenderPassList& passes, int roIndex)
    {
        // Picks the records by their object index and keeps them in sorted order. The light mode
        // is an eight-bit field inside data. In these tests "Always" is mode 0, "Vertex" 1,
        // "VertexLM" 2, "ForwardBase" 4 and "ForwardAdd" 5.
        std::vector<int> modes;
        for (const RenderPassData& pass : passes)
            if (pass.roIndex == roIndex)
                modes.push_back(static_cast<int>((pass.data >> kForwardLightModeShift) & 0xFFu));
        return modes;
    }

    ShaderScene m_Shaders;
    RenderSettings* m_Settings = nullptr;
    QualitySettings* m_Quality = nullptr;
    GameManager* m_PreviousQuality = nullptr;
    RecordingDynamicVBO m_VBO;
    Camera* m_Camera = nullptr;
    std::vector<std::string> m_Log;
    std::vector<std::unique_ptr<LoopRenderer>> m_Renderers;
    std::vector<VisibleNode> m_Nodes;
    std::vector<std::unique_ptr<LoggingRenderable>> m_OwnedRenderables;
    std::vector<Renderable*> m_Renderables;
};

// ---------------------------------------------------------------------------------------------
// Sort orders: pairs that differ in one key only, every earlier key equal. The base pair has a
// after b in list order, so every step before the last must decide against the list order.

struct OrderCase
{
    const char* key;
    // Changes the two otherwise equal records so that a has to come first. It may also set
    // roIndex, since Check places the objects only after this call.
    std::function<void(RenderObjectData& a, RenderPassData& pa, RenderObjectData& b, RenderPassData& pb)> make;
};

// Supplies two shaders and two materials in known order, so that a case can change one sort key
// and leave the rest alone. The comparators work on plain records, so nothing is drawn here.
class SortOrderTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        Tovak::Material* first = PassesMaterial("S1", {""});
        Tovak::Material* second = PassesMaterial("S2", {""});
        // The second material shares the first one's shader. A pair of these materials therefore
        // differs by material alone.
        Tovak::Material* sameShader = Tovak::Material::CreateMaterialFromShader(first->GetShader(), 0);
        m_LowShader = first->GetShader();
        m_HighShader = second->GetShader();
        // Shaders and materials are ordered by instance ID, and the tests do not rely on the IDs
        // growing with creation. Sorting the pairs here lets a case say "higher" and be right in
        // either event.
        if (m_LowShader->GetInstanceID() > m_HighShader->GetInstanceID())
            std::swap(m_LowShader, m_HighShader);
        m_LowMaterial = first;
        m_HighMaterial = sameShader;
        if (m_LowMaterial->GetInstanceID() > m_HighMaterial->GetInstanceID())
            std::swap(m_LowMaterial, m_HighMaterial);
        // The records need some node to point at, but sorting does not look at a renderer, so none
        // is given.
        m_Node.renderer = nullptr;
    }

    // Runs each case through the comparator: a must come before b, and not the other way.
    template <class Compare>
    void Check(const std::vector<OrderCase>& cases, std::uint32_t firstBit)
    {
        for (const OrderCase& test : cases)
        {
            // The values shared by both records: queue 2000, slot 0, lightmap index 255 for none,
            // no static batch and distance 0. A case overrides just the fields it is about.
            RenderObjectData base{m_LowMaterial, 2000, 0, 0, 255, 0, 0.0f, 0.0f, &m_Node, m_LowShader};
            RenderObjectData a = base;
            RenderObjectData b = base;
            RenderPassData pa{1, 0};
            RenderPassData pb{0, 0};
            test.make(a, pa, b, pb);
            (void)firstBit;
            RenderObjectList objects(2, base);
            // The comparator finds an object through the pass record's roIndex. The objects are
            // therefore stored by the indices as they stand after make, which some cases have set
            // to new values.
            objects[static_cast<size_t>(pa.roIndex)] = a;
            objects[static_cast<size_t>(pb.roIndex)] = b;
            const Compare compare{objects};
            EXPECT_TRUE(compare(pa, pb)) << test.key;
            // The reverse comparison catches a comparator that answers true both ways, which would
            // not be a strict ordering and would break std::sort.
            EXPECT_FALSE(compare(pb, pa)) << test.key;
        }
    }

    Shader* m_LowShader = nullptr;
    Shader* m_HighShader = nullptr;
    Tovak::Material* m_LowMaterial = nullptr;
    Tovak::Material* m_HighMaterial = nullptr;
    VisibleNode m_Node;
};

using RO = RenderObjectData;
using RP = RenderPassData;

TEST_F(SortOrderTest, ForwardOpaqueDecidesOnEachKeyInTurn)
{
    const std::uint32_t first = kForwardFirstPass;
    // The cases follow the order of the keys. A case that sets only a late key passes only if all
    // earlier ones tie, and a is last in list order unless the case says otherwise, so a key that
    // is not looked at makes the check fail.
    Check<CompareForwardOpaque>(
        {
            {"queue", [](RO& a, RP&, RO& b, RP&) { a.queue = 2000, b.queue = 2001; }},
            {"first pass", [&](RO&, RP& pa, RO&, RP&) { pa.data |= first; }},
            {"lightmap", [](RO& a, RP&, RO& b, RP&) { a.lightmapIndex = 0, b.lightmapIndex = 1; }},
            {"static batch descending", [](RO& a, RP&, RO& b, RP&) { a.staticBatchIndex = 2, b.staticBatchIndex = 1; }},
            {"material slot", [](RO& a, RP&, RO& b, RP&) { a.materialIndex = 0, b.materialIndex = 1; }},
            {"slot ignored when batched",
             [&](RO& a, RP&, RO& b, RP&) {
                 // Both records are in static batch 3. The slots are then set to speak for b, 1
                 // against 0, and the shaders for a. The pair comes out right only if the slot is
                 // left out for batched objects and the shader decides.
                 a.staticBatchIndex = b.staticBatchIndex = 3;
                 a.materialIndex = 1, b.materialIndex = 0;
                 b.shader = m_HighShader;
             }},
            {"shader", [&](RO&, RP&, RO& b, RP&) { b.shader = m_HighShader; }},
            {"material", [&](RO&, RP&, RO& b, RP&) { b.material = m_HighMaterial; }},
            {"pass index", [](RO&, RP& pa, RO&, RP& pb) { pa.data = 0, pb.data = 1; }},
            {"nearest first", [](RO& a, RP&, RO& b, RP&) { a.sortDistance = -1.0f, b.sortDistance = -5.0f; }},
            {"list order", [](RO&, RP& pa, RO&, RP& pb) { pa.roIndex = 0, pb.roIndex = 1; }},
        },
        first);
}

TEST_F(SortOrderTest, ForwardTransparentPutsTheDistanceSecond)
{
    const std::uint32_t first = kForwardFirstPass;
    Check<CompareForwardTransparent>(
        {
            {"queue", [](RO& a, RP&, RO& b, RP&) { a.queue = 3000, b.queue = 3001; }},
            {"farthest first", [](RO& a, RP&, RO& b, RP& pb) {
                 // Sort distances are negative, so farther means smaller: -9 comes before -1 in
                 // plain ascending order. The opaque cases reverse this, with -1 ahead of -5.
                 a.sortDistance = -9.0f, b.sortDistance = -1.0f;
                 // The first-pass bit is given to b, where it would win if that key were looked at
                 // before the distance.
                 pb.data |= kForwardFirstPass;
             }},
            {"first pass", [&](RO&, RP& pa, RO&, RP&) { pa.data |= first; }},
            {"lightmap", [](RO& a, RP&, RO& b, RP&) { a.lightmapIndex = 0, b.lightmapIndex = 1; }},
            {"static batch descending", [](RO& a, RP&, RO& b, RP&) { a.staticBatchIndex = 2, b.staticBatchIndex = 1; }},
            {"material slot", [](RO& a, RP&, RO& b, RP&) { a.materialIndex = 0, b.materialIndex = 1; }},
            {"shader", [&](RO&, RP&, RO& b, RP&) { b.shader = m_HighShader; }},
            {"material", [&](RO&, RP&, RO& b, RP&) { b.material = m_HighMaterial; }},
            {"pass index", [](RO&, RP& pa, RO&, RP& pb) { pa.data = 0, pb.data = 1; }},
            {"list order", [](RO&, RP& pa, RO&, RP& pb) { pa.roIndex = 0, pb.roIndex = 1; }},
        },
        first);
}

TEST_F(SortOrderTest, VertexLitOrdersBatchesAscendingAndIgnoresShaders)
{
    const std::uint32_t first = kVertexLitFirstPass;
    // The keys that both vertex-lit comparators have in common. Unlike in the forward order,
    // static batches ascend and the shader does not take part.
    const std::vector<OrderCase> shared = {
        {"queue", [](RO& a, RP&, RO& b, RP&) { a.queue = 2000, b.queue = 2001; }},
        {"first pass", [&](RO&, RP& pa, RO&, RP&) { pa.data |= first; }},
        {"forward first-pass bit is not it", [](RO&, RP& pa, RO&, RP& pb) {
             // The forward loop's bit is set on b. If the vertex-lit order took it for its own
             // first-pass bit, b would go first. As it does not, the pair ties and the list order
             // set on the next line decides for a.
             pb.data |= kForwardFirstPass;
             pa.roIndex = 0, pb.roIndex = 1;
         }},
        {"lightmap", [](RO& a, RP&, RO& b, RP&) { a.lightmapIndex = 0, b.lightmapIndex = 1; }},
        {"static batch ascending", [](RO& a, RP&, RO& b, RP&) { a.staticBatchIndex = 1, b.staticBatchIndex = 2; }},
        {"material slot", [](RO& a, RP&, RO& b, RP&) { a.materialIndex = 0, b.materialIndex = 1; }},
        {"material", [&](RO&, RP&, RO& b, RP&) { b.material = m_HighMaterial; }},
        {"shader is no key", [&](RO& a, RP& pa, RO&, RP& pb) {
             // The higher shader on a would send it to the back if shaders counted. The pass
             // index, 0 against 1, has to decide instead.
             a.shader = m_HighShader;
             pa.data = 0, pb.data = 1;
         }},
        {"pass index", [](RO&, RP& pa, RO&, RP& pb) { pa.data = 0, pb.data = 1; }},
        {"list order", [](RO&, RP& pa, RO&, RP& pb) { pa.roIndex = 0, pb.roIndex = 1; }},
    };
    Check<CompareVertexLitOpaque>(shared, first);
    std::vector<OrderCase> opaqueOnly = {
        {"nearest first", [](RO& a, RP&, RO& b, RP&) { a.sortDistance = -1.0f, b.sortDistance = -5.0f; }}};
    // Checked on its own, because nearest first holds for opaque objects only and must not enter
    // the list that the transparent comparator reuses.
    Check<CompareVertexLitOpaque>(opaqueOnly, first);
    std::vector<OrderCase> transparent = shared;
    // Goes in right after the queue, the place this key has in the transparent order. As in the
    // forward case, b gets the first-pass bit to show that the distance outranks it.
    transparent.insert(transparent.begin() + 1,
                       {"farthest first", [](RO& a, RP&, RO& b, RP& pb) {
                            a.sortDistance = -9.0f, b.sortDistance = -1.0f;
                            pb.data |= kVertexLitFirstPass;
                        }});
    Check<CompareVertexLitTransparent>(transparent, first);
}

// The loops sort through packed keys (by radix from 512 records on): lists of lengths around
// that edge, in list order and shuffled, come out exactly as the comparators sort them,
// with each key's extremes, both zeros and infinities among the values. No two records are
// equal under the comparators (an object's passes differ in index), so the order is unique.
TEST_F(SortOrderTest, KeySortMatchesTheComparators)
{
    const std::int16_t queues[] = {-32768, -1, 0, 2000, 2001, 32767};
    const std::uint16_t lightmaps[] = {0, 1, 254, 255, 65535};
    // Zero appears twice, which makes objects outside a static batch more frequent. That matters
    // because the forward order uses the material slot only for unbatched objects.
    const std::int32_t batches[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 0, 1, 2,
                                    std::numeric_limits<std::int32_t>::max()};
    const std::int16_t slots[] = {-32768, -1, 0, 1, 32767};
    // The two zeros compare equal but differ in their bits, so a key packed from the raw bits
    // would order them where the comparators see a tie. 1e-45f rounds to the smallest positive
    // float, and the infinities mark both ends of the range.
    const float distances[] = {-std::numeric_limits<float>::infinity(), -1e30f, -5.0f, -0.0f, 0.0f, 1e-45f, 3.0f,
                               std::numeric_limits<float>::infinity()};
    // A null shader is among the values, so both the keys and the comparators have to cope with a
    // record that has none.
    Shader* const shaders[] = {nullptr, m_LowShader, m_HighShader};
    Tovak::Material* const materials[] = {m_LowMaterial, m_HighMaterial};
    // A fixed seed, so that a failing list comes up again on the next run.
    std::mt19937 random(11);
    // Narrow lists draw from two values of each key only, so that many records tie on every key
    // but the list order.
    bool narrow = false;
    // In narrow mode the index is taken modulo 2, so only the first two values of each array are
    // used. The lambda reads the flag by reference and follows it as the outer loop changes it.
    auto pick = [&](const auto& values) { return values[random() % (narrow ? 2 : std::size(values))]; };

    for (const auto& [recordCount, narrowList] : {std::pair{3u, false}, {100u, false}, {511u, false}, {512u, false},
                                                  {513u, false}, {1500u, false}, {600u, true}})
    {
        narrow = narrowList;
        RenderObjectList objects;
        RenderPassList passes;
        while (passes.size() < recordCount)
        {
            // The index the object is about to get, taken before push_back enlarges the list.
            const std::int32_t roIndex = static_cast<std::int32_t>(objects.size());
            objects.push_back({pick(materials), pick(queues), 0, pick(slots), pick(lightmaps), pick(batches),
                               pick(distances), 0.0f, &m_Node, pick(shaders)});
            // One to three passes of distinct indices; every bit of data set at random.
            const std::uint32_t passCount =
                std::min<std::uint32_t>(1 + random() % 3, static_cast<std::uint32_t>(recordCount - passes.size()));
            // The indices of one object are 17 apart, so they stay distinct: 199 gives 199, 216
            // and 233 at most. Narrow lists start at 0 for each object, which gives 0, 17 and 34
            // and makes the pass index tie between objects as well.
            const std::uint32_t firstPass = narrow ? 0 : random() % 200;
            for (std::uint32_t k = 0; k < passCount; ++k)
                passes.push_back(
                    {roIndex, (static_cast<std::uint32_t>(random()) & ~kPassIndexMask) | (firstPass + k * 17)});
        }
        // The same records are sorted twice, first in the order they were built and then shuffled
        // in place. The second round shows that the result does not lean on the input being
        // ordered by object already.
        for (const bool shuffled : {false, true})
        {
            if (shuffled)
                std::shuffle(passes.begin(), passes.end(), random);
            for (const bool transparent : {false, true})
                for (const RenderPassOrder& order : {kForwardPassOrder, kVertexLitPassOrder})
                {
                    RenderPassList expected = passes;
                    // std::sort is not stable, yet it can serve as the reference here because no
                    // two records compare equal.
                    std::sort(expected.begin(), expected.end(), [&](const RenderPassData& a, const RenderPassData& b) {
                        return ComparePassRecords(objects, a, b, transparent, order);
                    });
                    RenderPassList sorted = passes;
                    RenderPassSortScratch scratch;
                    SortPassRecords(sorted, objects, transparent, order, scratch);
                    // These checks stop the test at the first difference. One misplaced record
                    // would otherwise report nearly every position after it.
                    ASSERT_EQ(sorted.size(), expected.size());
                    for (size_t i = 0; i < sorted.size(); ++i)
                    {
                        ASSERT_EQ(sorted[i].roIndex, expected[i].roIndex)
                            << passes.size() << " records, shuffled " << shuffled << ", transparent " << transparent
                            << ", forward " << order.compareShaders << ", at " << i;
                        ASSERT_EQ(sorted[i].data, expected[i].data) << i;
                    }
                }
        }
    }
    // The loops' own entries use the same sort.
    RenderObjectList objects(2, RenderObjectData{m_LowMaterial, 2000, 0, 0, 255, 0, -1.0f, 0.0f, &m_Node, m_LowShader});
    // Object 0 gets the higher queue, so the record of object 1 has to move to the front.
    objects[0].queue = 2001;
    RenderPassList passes = {{0, 0}, {1, 0}};
    RenderPassSortScratch scratch;
    SortForwardPassesOpaque(passes, objects, scratch);
    EXPECT_EQ(passes[0].roIndex, 1);
    // The list arrives already sorted from the call above, so this one has to leave it as it is.
    SortForwardPassesTransparent(passes, objects, scratch);
    EXPECT_EQ(passes[0].roIndex, 1);
}

// ---------------------------------------------------------------------------------------------
// Pass filters as truth tables.

TEST(RenderLoopPassFilter, ForwardAndVertexLitTruthTables)
{
    // Vertex fallback: the accepted (lightmapped, rgbm) combinations of modes 0 to 9, as
    // "00 01 10 11" bits.
    const char* const fallback[10] = {"1111", "1100", "0010", "0001", "0000",
                                      "0000", "0000", "0000", "0000", "0000"};
    // Forward: accepted without and with pixel lights.
    const char* const forward[10] = {"11", "00", "00", "00", "11", "01", "00", "00", "00", "00"};
    for (int mode = 0; mode < 10; ++mode)
    {
        for (int combo = 0; combo < 4; ++combo)
        {
            // The two bits of combo select the column: 0 is neither, 1 is rgbm only, 2 is
            // lightmapped only and 3 is both. Mode 1 with "1100" is thus accepted whenever the
            // object is not lightmapped, and mode 3 with "0001" only when both hold.
            const bool lightmapped = combo >= 2;
            const bool rgbm = (combo & 1) != 0;
            const bool expected = fallback[mode][combo] == '1';
            // With the fallback on, pixel lights must make no difference, so both values are
            // checked against the same table entry.
            for (bool pixelLights : {false, true})
                EXPECT_EQ(ShouldRenderForwardPass(0, 0, mode, lightmapped, rgbm, true, pixelLights), expected)
                    << "fallback mode " << mode << " combo " << combo;
            EXPECT_EQ(ShouldRenderVertexLitPass(0, 0, mode, lightmapped, rgbm), expected)
                << "vertex-lit mode " << mode << " combo " << combo;
            // Without the fallback, the expected value does not depend on combo: lightmapping has
            // no say here. Mode 5 with "01" is the one that needs pixel lights.
            for (int pixel = 0; pixel < 2; ++pixel)
                EXPECT_EQ(ShouldRenderForwardPass(0, 0, mode, lightmapped, rgbm, false, pixel == 1),
                          forward[mode][pixel] == '1')
                    << "forward mode " << mode << " pixel lights " << pixel;
        }
        // A required option the quality level lacks rejects every mode; one it has changes nothing.
        EXPECT_FALSE(ShouldRenderForwardPass(0, kPassOptionSoftVegetation, mode, false, false, false, true));
        // Asked with lightmapped and rgbm both true, where the table accepts modes 0 and 3. For
        // those two the missing option is the only ground for refusal.
        EXPECT_FALSE(ShouldRenderVertexLitPass(0, kPassOptionSoftVegetation, mode, true, true));
        EXPECT_EQ(ShouldRenderForwardPass(kPassOptionSoftVegetation, kPassOptionSoftVegetation, mode, false, false,
                                          false, true),
                  forward[mode][1] == '1');
    }
}

// ---------------------------------------------------------------------------------------------
// Records and passes.

TEST_F(RenderLoopTest, RecordsSplitAtQueue2501AndCarrySlotsAndSortingFudge)
{
    Tovak::Material* opaque = PassesMaterial("Q2500", {""}, 2500);
    Tovak::Material* transparent = PassesMaterial("Q2501", {""}, 2501);
    // One object with three slots: below the split, empty, and above the split. It yields two
    // opaque records and one transparent record from a single node.
    LoopRenderer& three = AddObject("A", {opaque, nullptr, transparent}, Vector3f(0.0f, 0.0f, 2.0f));
    // The fudge makes an object count as farther away: 144 becomes 144.5 before the sign is
    // turned. It affects the sort distance only, and the view depth stays 2 + 10 = 12.
    three.fudge = 0.5f;
    Run(1);
    const RenderLoop& loop = Loop();
    ASSERT_EQ(loop.opaqueObjects.size(), 2u);
    ASSERT_EQ(loop.transparentObjects.size(), 1u);
    // Camera at z = -10, centre at z = 2: e = -144, then the fudge.
    for (const RenderObjectData* record : {&loop.opaqueObjects[0], &loop.opaqueObjects[1], &loop.transparentObjects[0]})
    {
        EXPECT_FLOAT_EQ(record->sortDistance, -144.5f);
        EXPECT_FLOAT_EQ(record->viewDepth, 12.0f);
        EXPECT_EQ(record->node, &m_Nodes[0]);
    }
    EXPECT_EQ(loop.opaqueObjects[0].materialIndex, 0);
    EXPECT_EQ(loop.opaqueObjects[0].queue, 2500);
    // The empty slot draws with the default material.
    EXPECT_EQ(loop.opaqueObjects[1].materialIndex, 1);
    EXPECT_EQ(loop.opaqueObjects[1].material, Tovak::Material::GetDefaultMaterial());
    EXPECT_EQ(loop.transparentObjects[0].materialIndex, 2);
    EXPECT_EQ(loop.transparentObjects[0].queue, 2501);
    // The default material's queue 2000 comes before 2500.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"A1", "A", "A2"}));
}

TEST_F(RenderLoopTest, OrthographicSortingUsesTheViewDepthAlone)
{
    m_Camera->SetOrthographic(true);
    Tovak::Material* transparent = PassesMaterial("T", {""}, 3000);
    AddObject("Near", {transparent}, Vector3f(0.0f, 0.0f, 0.0f));
    AddObject("Side", {transparent}, Vector3f(5.0f, 0.0f, 0.0f));
    Run(1);
    const RenderObjectList& list = Loop().transparentObjects;
    ASSERT_EQ(list.size(), 2u);
    // Both objects lie at depth 10, although "Side" is five units off the axis. By true distance
    // it would be farther away and would be drawn first.
    EXPECT_FLOAT_EQ(list[0].sortDistance, -10.0f);
    EXPECT_EQ(list[0].sortDistance, list[1].sortDistance);
    // The later keys decide: list order.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Near", "Side"}));

    // Mode 1 on the same camera sorts by squared distance again: the farther one first.
    m_Camera->SetTransparencySortMode(1);
    Run(1);
    // The record list stays in node order, so index 1 is still "Side": 10 squared plus 5 squared
    // is 125. The sorted passes put it ahead of "Near" at -100.
    EXPECT_FLOAT_EQ(Loop().transparentObjects[1].sortDistance, -125.0f);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Side", "Near"}));
}

TEST_F(RenderLoopTest, EqualKeysDrawInListOrderAndAClearedRendererIsSkipped)
{
    Tovak::Material* material = PassesMaterial("Same", {""});
    AddObject("A", {material});
    AddObject("B", {material});
    AddObject("Gone", {material});
    // Stands for a renderer that went away after culling. The node stays in the list, and the loop
    // has to pass over it without making a record.
    m_Nodes[2].renderer = nullptr;
    Run(1);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Loop().opaqueObjects.size(), 2u);
    // Swapping the nodes alone reverses the draws, which shows that the tie is broken by the place
    // in the node list and not by the age of the renderer.
    std::swap(m_Nodes[0], m_Nodes[1]);
    Run(1);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"B", "A"}));
}

TEST_F(RenderLoopTest, VertexLitOnlyShaderDrawsItsAlwaysAndVertexPassesInTheForwardLoop)
{
    Tovak::Material* material = PassesMaterial("VL", {"Always", "Vertex", "VertexLM"}, 3000);
    AddObject("Plain", {material});
    LoopRenderer& lightmapped = AddObject("Baked", {material});
    // Index 0 is a valid lightmap index and makes this object lightmapped, so it should draw
    // "VertexLM" where the plain one draws "Vertex".
    lightmapped.SetLightmapIndexInt(0);
    Run(1);
    const RenderPassList& passes = Loop().forwardLoop->GetPasses();
    EXPECT_EQ(ModesOf(passes, 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(ModesOf(passes, 1), (std::vector<int>{0, 2}));
    // Each object has two accepted passes, so all four records carry the multi-pass flag.
    for (const RenderPassData& pass : passes)
        EXPECT_NE(pass.data & kForwardMultiPass, 0u);
    EXPECT_EQ(m_Log.size(), 4u);
}

TEST_F(RenderLoopTest, ObjectsWithoutAUsableSubshaderDrawNothingButKeepTheirInfo)
{
    Tovak::Material* forwardOnly = PassesMaterial("FwdOnly", {"ForwardBase"});
    AddObject("A", {forwardOnly});
    AddObject("B", {forwardOnly});
    // The vertex-lit loop finds no vertex-lit subshader in either.
    Run(0);
    EXPECT_TRUE(m_Log.empty());
    ASSERT_EQ(Loop().vertexLitLoop->GetObjectInfos().size(), 0u); // the transparent list was empty last
    // The same nodes draw in the forward loop, so the empty log before was due to the path and not
    // to the scene.
    Run(1);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Loop().forwardLoop->GetObjectInfos().size(), 0u);
}

TEST_F(RenderLoopTest, PixelLightsDrawForwardAddOncePerLightWithTheCrossFadeOnTheLast)
{
    Tovak::Material* material = PassesMaterial("Add", {"ForwardBase", "ForwardAdd"}, 3000);
    AddObject("A", {material});
    // One less than the number of lights added below, so that a light is left over and the last
    // pixel light has to fade.
    Quality().m_PixelLightCount = 3;
    // No pixel lights: no "FORWARDADD" record.
    Run(1);
    EXPECT_EQ(ModesOf(Loop().forwardLoop->GetPasses(), 0), (std::vector<int>{4}));
    EXPECT_EQ(m_Log.size(), 1u);

    for (float z : {1.0f, 2.0f, 3.0f, 4.0f})
        AddLight(kLightPoint, Vector3f(0.0f, 2.0f, z));
    std::vector<Vector4f> colors;
    m_Renderers[0]->onRender = [&](LoopRenderer&) { colors.push_back(Builtin("_LightColor0")); };
    Run(1);
    // "ForwardAdd" has a single record, however many lights there are. The repetition happens
    // while drawing: one base draw plus three light draws make the four log entries.
    EXPECT_EQ(ModesOf(Loop().forwardLoop->GetPasses(), 0), (std::vector<int>{4, 5}));
    ASSERT_EQ(m_Log.size(), 4u);
    // The object's lights lie in the loop's output buffer at the offset kept in its object info.
    const ForwardLightsBlock& block =
        *Loop().forwardLoop->GetOutput().At<ForwardLightsBlock>(Loop().forwardLoop->GetObjectInfos()[0].lightsOffset);
    ASSERT_EQ(block.pixelCount, 3);
    EXPECT_LT(block.fadeLastPixel, 1.0f);
    // Draws 2 and 3 at full strength, the last one faded (all four lights are alike).
    ASSERT_EQ(colors.size(), 4u);
    // Entry 0 belongs to the base pass, so the three light draws are entries 1 to 3. The first of
    // them serves as the measure of full strength.
    EXPECT_FLOAT_EQ(colors[2].x, colors[1].x);
    EXPECT_FLOAT_EQ(colors[3].x, colors[1].x * block.fadeLastPixel);

    // A subshader without "FORWARDADD" asks for no pixel lights at all.
    m_Renderers[0]->materials = {PassesMaterial("BaseOnly", {"ForwardBase"}, 3000)};
    // The hook would go on adding to colors, which is not looked at again.
    m_Renderers[0]->onRender = nullptr;
    Run(1);
    EXPECT_EQ(m_Log.size(), 1u);
    // With a single object in the scene, its light block is the first thing in the output, at
    // offset 0.
    EXPECT_EQ(Loop().forwardLoop->GetOutput().At<ForwardLightsBlock>(0)->pixelCount, 0);
}

TEST_F(RenderLoopTest, EqualStatesBatchWithinTheLODFadeAndScaleTolerances)
{
    Tovak::Material* material = PassesMaterial("Plain", {""});
    AddObject("A", {material});
    AddObject("B", {material});
    struct Case
    {
        float fadeB;
        float invScaleB;
        int setUps;
    };
    // The first node has fade 0.5 and scale factor 1. A fade of 0.55 is 0.05 away and still
    // batches, while 0.57 is 0.07 away and does not. For the inverse scale, a difference of
    // 0.00001 is already enough to split.
    for (const Case& test : {Case{0.55f, 1.0f, 1}, Case{0.57f, 1.0f, 2}, Case{0.5f, 1.00001f, 2}})
    {
        m_Nodes[0].lodFade = 0.5f;
        m_Nodes[1].lodFade = test.fadeB;
        m_Nodes[1].transformInfo.invScale = test.invScaleB;
        m_Device.ClearCalls();
        Run(1);
        EXPECT_EQ(m_Log, (std::vector<std::string>{"A", "B"})) << test.fadeB;
        // An "ALWAYS" pass sets up its lights only at the start of a batch.
        EXPECT_EQ(Count(GfxSlot::DisableLights), test.setUps) << test.fadeB << " " << test.invScaleB;
    }

    // A property block breaks the batch.
    m_Nodes[1].lodFade = 0.5f;
    m_Nodes[1].transformInfo.invScale = 1.0f;
    MaterialPropertyBlock block;
    FastPropertyName name;
    // The shader declares no such property, so it is the presence of a block and not its content
    // that splits the batch.
    name.Init("_Unused");
    block.AddFloat(name, 1.0f);
    m_Renderers[1]->SetCustomProperties(&block);
    m_Device.ClearCalls();
    Run(1);
    // The block lives on this stack frame and the renderer outlives the test body, so the pointer
    // is cleared before the block is gone.
    m_Renderers[1]->SetCustomProperties(nullptr);
    EXPECT_EQ(Count(GfxSlot::DisableLights), 2);
}

// ---------------------------------------------------------------------------------------------
// Renderables.

TEST_F(RenderLoopTest, RenderablesRunOnceAtTheirQueueAndNeverAt5000)
{
    Tovak::Material* opaque = PassesMaterial("O", {""});
    Tovak::Material* at2501 = PassesMaterial("T1", {""}, 2501);
    Tovak::Material* at3000 = PassesMaterial("T2", {""}, 3000);
    AddObject("A", {opaque});
    AddObject("T1", {at2501});
    AddObject("T2", {at3000});
    // Registered from the highest queue to the lowest, so the expected ascending order has to come
    // from the queues and not from the order of the calls.
    AddRenderable(5000);
    AddRenderable(2600);
    AddRenderable(2501);
    AddRenderable(2000);
    for (int path : {1, 0})
    {
        Run(path);
        // At equal queues the two passes differ: "R2000" comes before the opaque "A", but "T1" at
        // 2501 comes before "R2501", which runs once the loop moves on to a higher queue. The
        // renderable at 5000 does not show up for either path.
        EXPECT_EQ(m_Log, (std::vector<std::string>{"R2000", "A", "T1", "R2501", "R2600", "T2"})) << path;
    }
    // Without a higher queue the remaining ones run at the end of the pass.
    m_Nodes.pop_back();
    Run(1);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"R2000", "A", "T1", "R2501", "R2600"}));
    // Skipped altogether when the loop is told so.
    m_Log.clear();
    // The last argument tells the loop to leave the renderables out. Run always passes false, so
    // the loop is called directly here and the log cleared by hand.
    DoRenderLoop(Loop(), 1, m_Nodes, true);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"A", "T1"}));
}

TEST_F(RenderLoopTest, ARenderableThatRemovesAnotherDuringThePassIsSafe)
{
    AddObject("A", {PassesMaterial("O", {""})});
    LoggingRenderable& first = AddRenderable(1000);
    LoggingRenderable& removed = AddRenderable(1000);
    LoggingRenderable& later = AddRenderable(1500);
    // The actions run later, inside Run, and capture by reference. The locals they use have to
    // live until then, which they do for the whole test body.
    LoggingRenderable* removedPtr = &removed;
    LoggingRenderable* firstPtr = &first;
    // The first one's work drops the second and itself, as a script disabling projectors would.
    first.action = [&] {
        GetRenderManager().RemoveRenderable(removedPtr);
        GetRenderManager().RemoveRenderable(firstPtr);
    };
    // Adds the removed one again at 1200 while the loop is already at 1500, so its queue lies
    // behind the point that has been reached.
    later.action = [&] { GetRenderManager().AddRenderable(1200, removedPtr); };
    Run(1);
    // The one added back at 1200 lies below the cursor's next queue and still runs once.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"R1000", "R1500", "R1200", "A"}));
    // Its single call is the one at 1200. The entry at 1000 was dropped before its turn came.
    EXPECT_TRUE(removed.insideVertexLit.size() == 1u);
}

// ---------------------------------------------------------------------------------------------
// Dispatch.

TEST_F(RenderLoopTest, DeferredPathReportsAndStillDrawsSkyboxAndTransparentObjects)
{
    Tovak::Material* sky = MakeMaterial("Shader \"Sky\" { SubShader { Pass { } Pass { } Pass { } Pass { } Pass { } "
                                        "Pass { } } }");
    m_Settings->SetSkyboxMaterial(sky);
    m_Camera->SetClearFlags(1);
    AddObject("Opaque", {PassesMaterial("O", {""})});
    AddObject("Glass", {PassesMaterial("T", {""}, 3000)});
    std::vector<int> skyDrawsBefore;
    // The fake renderers do not use the dynamic buffer, so the count seen at each draw is the
    // number of skybox faces drawn by then. "Opaque" sees 0 and "Glass" sees 6.
    for (auto& renderer : m_Renderers)
        renderer->onRender = [&](LoopRenderer&) { skyDrawsBefore.push_back(m_VBO.Count(RecordingDynamicVBO::kDraw)); };

    Run(1);
    // The skybox's six faces come between the opaque and the transparent objects.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Opaque", "Glass"}));
    EXPECT_EQ(skyDrawsBefore, (std::vector<int>{0, 6}));

    skyDrawsBefore.clear();
    // Restarts the face count. Without this the second run would see 12 and not 6.
    m_VBO.calls.clear();
    LogCapture log;
    // The deferred path searches the lights on a worker.
    CreateJobScheduler(GetProcessorCount());
    Run(2);
    // The culling is ended while the scheduler still exists, because its work runs on the
    // scheduler's workers. Destroying the scheduler first would leave that work without its
    // threads.
    m_Settings->GetLightManager().EndLightCulling();
    DestroyJobScheduler();
    EXPECT_EQ(log.Count("Pre-pass rendering loop should never happen on this platform!"), 1u);
    // The opaque object is missing because the deferred path reports and draws none. The skybox
    // and the transparent object follow as usual, so "Glass" again sees six faces.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Glass"}));
    EXPECT_EQ(skyDrawsBefore, (std::vector<int>{6}));
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(RenderLoopTest, PassFlagAndViewMatrixFrameEachPass)
{
    AddObject("A", {PassesMaterial("O", {""})});
    // Drops what was recorded during setup, since the counts below are for one run exactly.
    m_Device.ClearCalls();
    Run(1);
    std::vector<double> flags;
    for (const auto* call : CallsOf(GfxSlot::SetPassFlagHook))
        flags.push_back(call->values[0]);
    // Opaque loop on and off, skybox on and off, transparent loop on and off (gamma space: off).
    EXPECT_EQ(flags, std::vector<double>(6, 0.0));
    const auto views = CallsOf(GfxSlot::SetViewMatrix);
    ASSERT_EQ(views.size(), 4u);
    const Matrix4x4f& view = m_Camera->GetWorldToCameraMatrix();
    // Each time the view matrix is set, it has to be the camera's own, so no step leaves another
    // view behind for the next. The floats convert to double without loss, which allows an exact
    // comparison.
    for (const auto* call : views)
        EXPECT_EQ(call->values, std::vector<double>(view.m_Data, view.m_Data + 16));
}

TEST_F(RenderLoopTest, VertexLitLoopChoosesLightmapPassesOnlyForExistingLightmaps)
{
    Tovak::Material* material = PassesMaterial("VL", {"Vertex", "VertexLM"}, 3000);
    LoopRenderer& renderer = AddObject("A", {material});
    // Gives the index of the pass drawn, 0 for "Vertex" and 1 for "VertexLM", or -1 unless there
    // is exactly one record, so that drawing both or neither fails too.
    const auto drawnPass = [&] {
        const RenderPassList& passes = Loop().vertexLitLoop->GetPasses();
        return passes.size() == 1 ? static_cast<int>(passes[0].data & kPassIndexMask) : -1;
    };
    // The scene's lightmap settings: entry 0 has a lightmap, entry 1 none.
    LightmapSettings* lightmaps = NewTestObject<LightmapSettings>();
    std::vector<LightmapData> entries(2);
    entries[0].m_Lightmap = NewTestObject<Texture2D>();
    lightmaps->SetLightmaps(entries);
    SetManagerInContext(kLightmapSettings, lightmaps);
    // Entry 0 has a lightmap, entry 1 none, 5 lies past the list, 255 is no lightmap.
    for (const auto& [index, pass] : {std::pair{0, 1}, {1, 0}, {5, 0}, {-1, 0}})
    {
        renderer.SetLightmapIndexInt(index);
        Run(0);
        EXPECT_EQ(drawnPass(), pass) << index;
        EXPECT_EQ(m_Log.size(), 1u) << index;
    }
    // The settings leave the context before they and the texture are destroyed, so that the
    // teardown does not find a dead manager.
    SetManagerInContext(kLightmapSettings, nullptr);
    DestroySingleObject(entries[0].m_Lightmap);
    DestroySingleObject(lightmaps);
}

TEST_F(RenderLoopTest, VertexLitLoopClearsCachedStateOnLightmapChangesAndFlagsOnlyItsObjects)
{
    Tovak::Material* material = PassesMaterial("VL", {"Vertex"});
    LoopRenderer& a = AddObject("A", {material});
    LoopRenderer& b = AddObject("B", {material});
    std::vector<bool> inside;
    // Only A and B get the hook, so two runs give four entries. C draws as well but adds none.
    a.onRender = b.onRender = [&](LoopRenderer&) { inside.push_back(IsInsideVertexLitObjects()); };
    LoggingRenderable& renderable = AddRenderable(2500);
    Tovak::Material* later = PassesMaterial("VL2", {"Vertex"}, 3000);
    AddObject("C", {later});

    m_Device.ClearCalls();
    Run(0);
    // The number of clears for equal indices serves as the baseline. The test states only the
    // difference, so it does not depend on how often the loop clears for other reasons.
    const int sameIndex = Count(GfxSlot::ClearCachedPassState);
    a.SetLightmapIndexInt(3);
    m_Device.ClearCalls();
    Run(0);
    // One more when the lightmap index changes between A and B.
    EXPECT_EQ(Count(GfxSlot::ClearCachedPassState), sameIndex + 1);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"A", "B", "R2500", "C"}));
    EXPECT_EQ(inside, std::vector<bool>(4, true));
    // One entry per run. The renderable at 2500 runs between the opaque and the transparent
    // objects, and the flag has to be off there even though objects are drawn on both sides of it.
    EXPECT_EQ(renderable.insideVertexLit, (std::vector<bool>{false, false}));
    EXPECT_FALSE(IsInsideVertexLitObjects());
}

// ---------------------------------------------------------------------------------------------
// Replacement shaders.

TEST_F(RenderLoopTest, ReplacementDrawsEveryMaterialOrOnlyTheTaggedOnesNearestFirst)
{
    Tovak::Material* opaque = MakeMaterial(
        "Shader \"Tagged\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }");
    Tovak::Material* other = MakeMaterial(
        "Shader \"Other\" { SubShader { Tags { \"RenderType\" = \"Other\" } Pass { } } }");
    Tovak::Material* untagged = PassesMaterial("Untagged", {""});
    // The two subshaders differ in their number of passes, so the log tells which one was used:
    // one entry per slot for the first, two for the second.
    Tovak::Material* replacementMaterial = MakeMaterial(
        "Shader \"Replace\" { SubShader { Tags { \"RenderType\" = \"Transparent\" } Pass { } } "
        "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } Pass { } } }");
    Shader& replacement = *replacementMaterial->GetShader();
    AddObject("Far", {opaque}, Vector3f(0.0f, 0.0f, 5.0f));
    // With the camera at z = -10, "Near" is 5 away and "Far" is 15. It is added after "Far", so
    // list order would give the wrong result. Its three slots cover a matching tag, no tag and
    // another value.
    AddObject("Near", {opaque, untagged, other}, Vector3f(0.0f, 0.0f, -5.0f));
    AddObject("Destroyed", {opaque}, Vector3f(0.0f, 0.0f, -6.0f));
    // At distance 4 this would be the nearest object and the first entry in the log if it were not
    // skipped.
    m_Nodes.back().renderer = nullptr;

    m_Device.ClearCalls();
    RenderSceneShaderReplacement(m_Nodes, replacement, "");
    // Subshader 0 (one pass) for every slot, nearest first.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Near", "Near1", "Near2", "Far"}));
    // One call per draw: three slots of "Near" and one of "Far".
    EXPECT_EQ(Count(GfxSlot::SetInverseScale), 4);

    // These calls do not go through Run, so the log has to be emptied by hand between them.
    m_Log.clear();
    RenderSceneShaderReplacement(m_Nodes, replacement, "RenderType");
    // Only the "Opaque" materials, with both passes of the matching subshader.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Near", "Near", "Far", "Far"}));
}
} // namespace
