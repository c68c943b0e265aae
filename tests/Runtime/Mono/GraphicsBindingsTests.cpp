// The Graphics scripting class: the argument records and overload defaults (recorded by test
// bodies), then queued and immediate draws, blits, render targets and vertex lights on the
// recording device.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/ExportGenerated/GraphicsBindings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TextureDrawRecorder.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// What the recording bodies below received.
struct MeshRecord
{
    // The field order is the layout of the managed argument records: four references, two ints,
    // then the floats. The recorders read the managed memory through this struct, so a field moved
    // here would silently shift the ones after it; RecordOffsetsMatchTheRuntimes checks the
    // offsets.
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    int layer;
    int submeshIndex;
    // Holds either the 16 matrix elements or, for a position and rotation draw, four rotation
    // floats followed by three position floats.
    float floats[16];
};
using TextureRecord = TextureDrawRecorder::Record;
// Filled in step with s_MeshFlags: a recorder pushes one entry to each, so entry i of one belongs
// to entry i of the other. Clear both before a call. The object pointers inside are compared by
// identity and not dereferenced.
std::vector<MeshRecord> s_Meshes;
std::vector<std::vector<int>> s_MeshFlags;
// A reference to the recorder's own list, so clearing it here clears what the recorder has stored.
std::vector<TextureRecord>& s_Textures = TextureDrawRecorder::Records();
// The sub-mesh indices of immediate draws, in call order. Both immediate recorders push to this
// one list, so a test sees the order across the pose and matrix forms.
std::vector<int> s_NowIndices;

// The managed record for this form ends after seven floats. Copying a whole MeshRecord would read
// nine floats past its end, so the size is cut off after the position.
void RecordTR(const MeshRecord* record, MonoBoolean cast, MonoBoolean receive)
{
    // Zeroed first, so the nine floats that are not copied hold 0 and not leftovers.
    MeshRecord copy{};
    std::memcpy(&copy, record, offsetof(MeshRecord, floats) + 7 * sizeof(float));
    s_Meshes.push_back(copy);
    s_MeshFlags.push_back({cast, receive});
}
// Here the matrix fills all 16 floats, so the managed record is as long as MeshRecord and can be
// copied whole.
void RecordMatrix(const MeshRecord* record, MonoBoolean cast, MonoBoolean receive)
{
    s_Meshes.push_back(*record);
    s_MeshFlags.push_back({cast, receive});
}
// Takes mesh, position, rotation and index, while RecordNow2 takes mesh, matrix and index. The two
// differ just in that shape; what is under test is the index the managed overload chose.
void RecordNow1(MonoObject*, const float*, const float*, int index)
{
    s_NowIndices.push_back(index);
}
void RecordNow2(MonoObject*, const float*, int index)
{
    s_NowIndices.push_back(index);
}
// The cast to a plain pointer drops the signature, so the compiler cannot check it. A recorder's
// parameters must match what the managed extern passes, or the arguments arrive garbled. As
// namespace-scope objects, these four are constructed before the tests run.
const MonoTestRuntime::InternalCall kTR("TovakEngine.Graphics::Internal_DrawMeshTR",
                                        reinterpret_cast<const void*>(&RecordTR));
const MonoTestRuntime::InternalCall kMatrix("TovakEngine.Graphics::Internal_DrawMeshMatrix",
                                            reinterpret_cast<const void*>(&RecordMatrix));
const MonoTestRuntime::InternalCall kNow1("TovakEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1",
                                          reinterpret_cast<const void*>(&RecordNow1));
const MonoTestRuntime::InternalCall kNow2("TovakEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
                                          reinterpret_cast<const void*>(&RecordNow2));

MonoClass* Graphics()
{
    return MonoTestRuntime::Get().FindClass("Graphics");
}

// The name comparison catches an entry that exists on one side alone. The fixed count catches the
// case where both sides gain or lose the same extern, which the comparison would let pass.
TEST(GraphicsBindings, TableMatchesTheExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetGraphicsClassInternalCalls()), ExternMembersOf({"Graphics"}));
    EXPECT_EQ(GetGraphicsClassInternalCalls().size(), 14u);
}

// Every field of the managed records sits where the native mirrors read it.
TEST(GraphicsBindings, RecordOffsetsMatchTheRuntimes)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    struct Field
    {
        const char* name;
        // Counted from the start of the record's data, without the managed object header.
        size_t offset;
    };
    struct Record
    {
        const char* className;
        std::vector<Field> fields;
    };
    // Four 8-byte references and two 4-byte ints put the floats at 40. The rotation takes 16
    // bytes, so the position follows at m + 16.
    const size_t m = offsetof(MeshRecord, floats);
    // The two mesh records share their first six offsets and differ in the float part, which is
    // why one native struct can serve both. The four border entries step by 4 bytes through a
    // single native int array, in the order left, right, top, bottom.
    const std::vector<Record> records = {
        {"Internal_DrawMeshTRArguments",
         {{"properties", 0}, {"material", 8}, {"mesh", 16}, {"camera", 24}, {"layer", 32}, {"submeshIndex", 36},
          {"rotation", m}, {"position", m + 16}}},
        {"Internal_DrawMeshMatrixArguments",
         {{"properties", 0}, {"material", 8}, {"mesh", 16}, {"camera", 24}, {"layer", 32}, {"submeshIndex", 36},
          {"matrix", m}}},
        {"InternalDrawTextureArguments",
         {{"screenRect", offsetof(TextureRecord, screenRect)},
          {"texture", offsetof(TextureRecord, texture)},
          {"sourceRect", offsetof(TextureRecord, sourceRect)},
          {"leftBorder", offsetof(TextureRecord, borders)},
          {"rightBorder", offsetof(TextureRecord, borders) + 4},
          {"topBorder", offsetof(TextureRecord, borders) + 8},
          {"bottomBorder", offsetof(TextureRecord, borders) + 12},
          {"color", offsetof(TextureRecord, color)},
          {"mat", offsetof(TextureRecord, mat)}}},
        {"RenderBuffer", {{"m_RenderTexture", 0}, {"m_BufferPtr", 8}}},
    };
    for (const Record& record : records)
    {
        MonoClass* klass = MonoTestRuntime::Get().FindClass(record.className);
        // Asserted before use, because the field lookup below needs a real class; the same holds
        // for the field and its offset.
        ASSERT_NE(klass, nullptr) << record.className;
        for (const Field& field : record.fields)
        {
            MonoClassField* f = mono_class_get_field_from_name(klass, field.name);
            ASSERT_NE(f, nullptr) << field.name;
            // Mono counts field offsets from the start of the object, header included, and does so
            // for value types such as RenderBuffer too. The native mirrors start at the data, so
            // the header is taken off: with a 16-byte header, a field reported at 24 is at 8 here.
            EXPECT_EQ(mono_field_get_offset(f) - sizeof(MonoObject), field.offset)
                << record.className << "." << field.name;
        }
    }
}

// The five argument tails are run behind both the pose head and the matrix head, ten overloads in
// all. What the caller leaves out must reach the recorder as no camera, sub-mesh 0, no property
// block, and both shadow flags on.
TEST(GraphicsBindings, DrawMeshOverloadsFillTheirDefaults)
{
    ASSERT_NE(Graphics(), nullptr);
    // mono_object_new allocates without running a constructor. That is enough here, since the
    // camera and the block are just passed through and compared by address.
    MonoObject* camera = mono_object_new(mono_domain_get(), MonoTestRuntime::Get().FindClass("Camera"));
    MonoObject* block = mono_object_new(mono_domain_get(), MonoTestRuntime::Get().FindClass("MaterialPropertyBlock"));
    float position[3] = {1, 2, 3};
    float rotation[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    float matrix[16] = {};
    // Sixteen different values, so a transposed or shifted matrix cannot pass as the right one.
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    int layer = 5, sub = 2;
    MonoBoolean no = 0, yes = 1;
    // A case holds the part of the signature after the layer argument, the extra arguments that go
    // with it, and what the recorder should then see.
    struct Case
    {
        std::string tail;
        std::vector<void*> args;
        MonoObject* camera;
        int sub;
        MonoObject* block;
        // Cast first, then receive, as the recorders push them. The last case passes 0 and 1, so
        // swapped flags would show.
        std::vector<int> flags;
    };
    const std::vector<Case> cases = {
        {"", {}, nullptr, 0, nullptr, {1, 1}},
        {",TovakEngine.Camera", {camera}, camera, 0, nullptr, {1, 1}},
        {",TovakEngine.Camera,int", {camera, &sub}, camera, 2, nullptr, {1, 1}},
        {",TovakEngine.Camera,int,TovakEngine.MaterialPropertyBlock", {camera, &sub, block}, camera, 2, block, {1, 1}},
        {",TovakEngine.Camera,int,TovakEngine.MaterialPropertyBlock,bool,bool",
         {camera, &sub, block, &no, &yes},
         camera, 2, block, {0, 1}},
    };
    for (bool pose : {true, false})
        for (const Case& c : cases)
        {
            // Both lists are emptied for each overload, so that exactly one record is expected and
            // index 0 belongs to this call.
            s_Meshes.clear();
            s_MeshFlags.clear();
            // Objects go in as their own pointer and values as the address of the value. The
            // leading null is the mesh and the one before the layer is the material; both are
            // legal for these overloads, as the managed side passes them on to the recorder.
            std::vector<void*> args = pose ? std::vector<void*>{nullptr, position, rotation, nullptr, &layer}
                                           : std::vector<void*>{nullptr, matrix, nullptr, &layer};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const std::string head = pose ? "DrawMesh(TovakEngine.Mesh,TovakEngine.Vector3,TovakEngine.Quaternion,"
                                          : "DrawMesh(TovakEngine.Mesh,TovakEngine.Matrix4x4,";
            const ManagedOutcome outcome =
                CallManaged(Graphics(), head + "TovakEngine.Material,int" + c.tail + ")", nullptr, args);
            // This has to hold before the record is read: had the call raised, s_Meshes would be
            // empty and s_Meshes[0] out of bounds.
            ASSERT_EQ(outcome.raised, "") << c.tail;
            ASSERT_EQ(s_Meshes.size(), 1u) << c.tail;
            const MeshRecord& r = s_Meshes[0];
            EXPECT_EQ(r.camera, c.camera) << c.tail;
            EXPECT_EQ(r.submeshIndex, c.sub) << c.tail;
            EXPECT_EQ(r.properties, c.block) << c.tail;
            EXPECT_EQ(r.layer, 5);
            EXPECT_EQ(s_MeshFlags[0], c.flags) << c.tail;
            if (pose)
            {
                // The record keeps the rotation ahead of the position, although the managed method
                // takes them the other way round.
                EXPECT_EQ(std::vector<float>(r.floats, r.floats + 7),
                          (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 1, 2, 3}));
            }
            else
            {
                EXPECT_EQ(std::vector<float>(r.floats, r.floats + 16), std::vector<float>(matrix, matrix + 16));
            }
        }

    // Without a material they are the immediate draws; a missing index is -1.
    s_NowIndices.clear();
    int index = 1;
    // Both names must reach the same immediate recorders. Four calls per name, alternating between
    // no index and index 1, give eight entries: -1, 1, -1, 1 and the same again.
    for (const std::string& owner : {std::string("DrawMesh"), std::string("DrawMeshNow")})
    {
        const std::string pose = owner + "(TovakEngine.Mesh,TovakEngine.Vector3,TovakEngine.Quaternion";
        const std::string withMatrix = owner + "(TovakEngine.Mesh,TovakEngine.Matrix4x4";
        EXPECT_EQ(CallManaged(Graphics(), pose + ")", nullptr, {nullptr, position, rotation}).raised, "");
        EXPECT_EQ(CallManaged(Graphics(), pose + ",int)", nullptr, {nullptr, position, rotation, &index}).raised, "");
        EXPECT_EQ(CallManaged(Graphics(), withMatrix + ")", nullptr, {nullptr, matrix}).raised, "");
        EXPECT_EQ(CallManaged(Graphics(), withMatrix + ",int)", nullptr, {nullptr, matrix, &index}).raised, "");
    }
    EXPECT_EQ(s_NowIndices, (std::vector<int>{-1, 1, -1, 1, -1, 1, -1, 1}));
}

// Runs the eight DrawTexture overloads and checks what fills the gaps: the whole texture as source
// rect, zero borders, mid grey as colour and no material.
TEST(GraphicsBindings, DrawTextureOverloadsFillTheirDefaults)
{
    ASSERT_NE(Graphics(), nullptr);
    MonoObject* mat = mono_object_new(mono_domain_get(), MonoTestRuntime::Get().FindClass("Material"));
    float screen[4] = {1, 2, 3, 4};
    float source[4] = {0.25f, 0.5f, 0.5f, 0.25f};
    // Four different widths, so that a swapped pair of borders shows up in the record.
    int l = 1, r = 2, t = 3, b = 4;
    // The channels lie partly outside 0 to 1 to show the conversion to bytes: 2.0 is clamped to
    // 255, -1.0 to 0, and 0.5 becomes 127 because 127.5 is cut off, not rounded up.
    float colour[4] = {2.0f, -1.0f, 0.5f, 1.0f};
    const std::string head = "DrawTexture(TovakEngine.Rect,TovakEngine.Texture";
    const std::string borders = ",int,int,int,int";
    struct Case
    {
        std::string tail;
        std::vector<void*> args;
        // Whether the overload was given this argument; false means the recorder must see the
        // default.
        bool source, borders, material;
        std::vector<int> color;
    };
    // The default when no colour is passed: 128 in all four channels, alpha included.
    const std::vector<int> grey = {128, 128, 128, 128};
    const std::vector<Case> cases = {
        {"", {}, false, false, false, grey},
        {",TovakEngine.Material", {mat}, false, false, true, grey},
        {borders, {&l, &r, &t, &b}, false, true, false, grey},
        {borders + ",TovakEngine.Material", {&l, &r, &t, &b, mat}, false, true, true, grey},
        {",TovakEngine.Rect" + borders, {source, &l, &r, &t, &b}, true, true, false, grey},
        {",TovakEngine.Rect" + borders + ",TovakEngine.Material", {source, &l, &r, &t, &b, mat}, true, true, true, grey},
        {",TovakEngine.Rect" + borders + ",TovakEngine.Color", {source, &l, &r, &t, &b, colour}, true, true, false,
         {255, 0, 127, 255}},
        {",TovakEngine.Rect" + borders + ",TovakEngine.Color,TovakEngine.Material",
         {source, &l, &r, &t, &b, colour, mat}, true, true, true, {255, 0, 127, 255}},
    };
    for (const Case& c : cases)
    {
        s_Textures.clear();
        // The texture is null on purpose. The managed overloads do not check it, so the null must
        // turn up in the record.
        std::vector<void*> args = {screen, nullptr};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ManagedOutcome outcome = CallManaged(Graphics(), head + c.tail + ")", nullptr, args);
        ASSERT_EQ(outcome.raised, "") << c.tail;
        ASSERT_EQ(s_Textures.size(), 1u) << c.tail;
        const TextureRecord& rec = s_Textures[0];
        EXPECT_EQ(std::vector<float>(rec.screenRect, rec.screenRect + 4), std::vector<float>(screen, screen + 4));
        EXPECT_EQ(rec.texture, nullptr);
        // The source rect is in normalised coordinates, so the default of 0, 0, 1, 1 covers the
        // whole texture.
        EXPECT_EQ(std::vector<float>(rec.sourceRect, rec.sourceRect + 4),
                  c.source ? std::vector<float>(source, source + 4) : (std::vector<float>{0, 0, 1, 1}))
            << c.tail;
        EXPECT_EQ(std::vector<int>(rec.borders, rec.borders + 4),
                  c.borders ? (std::vector<int>{1, 2, 3, 4}) : (std::vector<int>{0, 0, 0, 0}))
            << c.tail;
        EXPECT_EQ(std::vector<int>(rec.color, rec.color + 4), c.color) << c.tail;
        EXPECT_EQ(rec.mat, c.material ? mat : nullptr) << c.tail;
    }
}
} // namespace

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;
using Tovak::Material;

// Two empty passes make 0 and 1 the valid pass numbers, which lets the blit test use 3 as one out
// of range.
const char kTwoPasses[] = "Shader \"TwoPasses\" { SubShader { Pass { } Pass { } } }";

// Puts a recording device and fixed capabilities under a managed world, so that scripting calls
// run the real bindings while draws and state changes are just written down. It changes
// process-wide state, which is why the tests using it run in a fresh process.
struct GraphicsWorld
{
    // Declared first and therefore destroyed last: the device, the vertex buffer and the surfaces
    // go away before the managed world does.
    World world;
    RecordingGfxDevice device;
    RecordingVBO vbo;
    RenderSurfaceBase colourSurface{};
    RenderSurfaceBase depthSurface{};

    GraphicsWorld()
    {
        // The capabilities are global, so they are reset before the few that render textures need
        // are switched on. The limit of 1024 leaves room for the 16 by 16 textures made below.
        GetGraphicsCaps().Reset();
        GfxCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 1024;
        caps.hasNPOTRenderTextures = true;
        caps.supportsRenderTextureFormat[0] = true;
        // The device goes in after the capabilities are set and before the shader library is
        // started. It hands out the vertex buffer member, so tests can count draws on w.vbo.
        SetGfxDevice(&device);
        device.vboAnswer = &vbo;
        // Render textures are created with these surfaces.
        device.colorSurfaceAnswer = &colourSurface;
        device.depthSurfaceAnswer = &depthSurface;
        ShaderLang::InitShaderLang();
    }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while the device still exists.
    ~GraphicsWorld() { SetGfxDevice(nullptr); }

    // Returns the outcome unchecked, for tests that expect an exception. The null instance is
    // there because the Graphics members are static.
    Outcome Call(const std::string& member, std::vector<void*> arguments = {})
    {
        return world.Call("TovakEngine.Graphics:" + member, nullptr, std::move(arguments));
    }
    // For calls that must not raise. It uses EXPECT, so a failure is reported with the member's
    // name and the test goes on.
    void Run(const std::string& member, std::vector<void*> arguments = {})
    {
        const Outcome outcome = Call(member, std::move(arguments));
        EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
    }
    MonoObject* NewMaterial(const char* text)
    {
        // Allocation does not run a constructor, so the string constructor is called on the object
        // by hand; that call is what compiles the shader text into the material.
        MonoObject* object = mono_object_new(world.Domain(), world.EngineClass("Material"));
        MonoString* contents = world.String(text);
        EXPECT_FALSE(world.Call("TovakEngine.Material:.ctor(string)", object, {contents}).Raised());
        return object;
    }
    // The material's pass 0 set, as scripts do before an immediate draw; null when refused.
    MonoObject* NewMaterialWithPassSet(const char* text)
    {
        MonoObject* material = NewMaterial(text);
        int pass = 0;
        // SetPass leaves its pass selected for the draws that follow, so a test should not set
        // another in between. Null lets the caller assert on one value.
        return world.Call("TovakEngine.Material:SetPass(int)", material, {&pass}).Bool() ? material : nullptr;
    }
    // Two sub-meshes of one triangle each.
    Mesh* TwoSubMeshes()
    {
        // The six vertices are split without sharing: 0 to 2 belong to sub-mesh 0 and 3 to 5 to
        // sub-mesh 1. The sub-mesh count is set before the triangles, because the second list goes
        // to index 1, and AfterLoad comes once all the data is in.
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        const Vector3f positions[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}};
        mesh->SetVertices(positions, 6);
        mesh->SetSubMeshCount(2);
        const std::uint16_t first[3] = {0, 1, 2}, second[3] = {3, 4, 5};
        EXPECT_TRUE(mesh->SetTrianglesU16(first, 3, 0, false));
        EXPECT_TRUE(mesh->SetTrianglesU16(second, 3, 1, false));
        mesh->AfterLoad(0);
        return mesh;
    }
    // Just sets the size, which stays within the capability limit. The surfaces are not created
    // here.
    RenderTexture* NewRenderTexture()
    {
        auto* texture = NewTestObject<RenderTexture>();
        texture->SetWidth(16);
        texture->SetHeight(16);
        return texture;
    }
    // The constructor call is what gives the block its native holder. The queued draw test leaves
    // it out on purpose to get a block without one.
    MonoObject* NewBlock()
    {
        MonoObject* block = mono_object_new(world.Domain(), world.EngineClass("MaterialPropertyBlock"));
        EXPECT_FALSE(world.Call("TovakEngine.MaterialPropertyBlock:.ctor()", block).Raised());
        return block;
    }
};

// Mirrors the managed RenderBuffer value: the wrapper at 0 and the native surface pointer at 8, as
// RecordOffsetsMatchTheRuntimes checks. It is filled by copying raw bytes, so the layout must stay
// the same. All zero means the screen.
struct Buffer
{
    MonoObject* renderTexture;
    void* bufferPtr;
};

// One full draw with a camera must land in that camera's list with its mesh, sub-mesh, layer and
// material. The block is copied when the draw is queued: after the managed value changes from 1 to
// 5, the queued copy still holds 1 at the same size. A draw without a camera leaves the camera's
// count at 1, and so does the block whose constructor never ran, because that call raises first.
TEST(GraphicsBindings, QueuedDrawsGoToTheirCameraOrTheSceneAndCopyTheBlock)
{
    // The scene is registered as a global manager and taken out again at the end, after its queue
    // has been cleared.
    EXPECT_IN_FRESH_PROCESS({
        GraphicsWorld w;
        ASSERT_TRUE(w.world.Ready());
        Tovak::Scene* scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, scene);
        Camera* camera = CreateGameObject("Camera", "Transform", "Camera", nullptr)->QueryComponent<Camera>();
        Mesh* mesh = w.TwoSubMeshes();
        MonoObject* material = w.NewMaterial(kTwoPasses);
        MonoObject* block = w.NewBlock();
        MonoString* name = w.world.String("_Glow");
        float value = 1.0f;
        EXPECT_FALSE(w.world.Call("TovakEngine.MaterialPropertyBlock:AddFloat(string,single)", block, {name, &value})
                         .Raised());
        float position[3] = {1, 2, 3};
        float rotation[4] = {0, 0, 0, 1};
        int layer = 3, sub = 1;
        const std::string head =
            "DrawMesh(TovakEngine.Mesh,TovakEngine.Vector3,TovakEngine.Quaternion,TovakEngine.Material,int,"
            "TovakEngine.Camera,int,TovakEngine.MaterialPropertyBlock)";
        w.Run(head, {w.world.Wrap(mesh), position, rotation, material, &layer, w.world.Wrap(camera), &sub, block});
        ASSERT_EQ(camera->GetIntermediateRenderers().size(), 1u);
        IntermediateRenderer* queued = camera->GetIntermediateRenderers()[0];
        EXPECT_EQ(queued->GetMesh(), mesh);
        EXPECT_EQ(queued->GetSubMeshIndex(), 1);
        EXPECT_EQ(queued->GetLayer(), 3);
        EXPECT_EQ(queued->GetMaterial(0).GetInstanceID(), GetScriptingWrapperInstanceID(material));
        ASSERT_NE(queued->GetCustomPropertiesPtr(), nullptr);
        const size_t copied = queued->GetCustomPropertiesPtr()->GetBufferSize();
        EXPECT_EQ(queued->GetCustomPropertiesPtr()->GetBuffer()[0], 1.0f);
        // Later edits of the managed block do not reach the queued draw.
        value = 5.0f;
        EXPECT_FALSE(w.world.Call("TovakEngine.MaterialPropertyBlock:AddFloat(string,single)", block, {name, &value})
                         .Raised());
        EXPECT_EQ(queued->GetCustomPropertiesPtr()->GetBufferSize(), copied);
        EXPECT_EQ(queued->GetCustomPropertiesPtr()->GetBuffer()[0], 1.0f);

        // No camera (or a destroyed one), no mesh, no material: queued on the scene, no failure.
        LogCapture log;
        const std::string bare = "DrawMesh(TovakEngine.Mesh,TovakEngine.Matrix4x4,TovakEngine.Material,int)";
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        w.Run(bare, {nullptr, matrix, nullptr, &layer});
        EXPECT_EQ(camera->GetIntermediateRenderers().size(), 1u);
        EXPECT_EQ(log.Count(), 0u);

        // A block whose holder is gone raises before anything is queued.
        MonoObject* gone = mono_object_new(w.world.Domain(), w.world.EngineClass("MaterialPropertyBlock"));
        const Outcome raised =
            w.Call(head, {w.world.Wrap(mesh), position, rotation, material, &layer, w.world.Wrap(camera), &sub, gone});
        EXPECT_EQ(raised.raised, "System.NullReferenceException");
        EXPECT_EQ(camera->GetIntermediateRenderers().size(), 1u);
        scene->ClearIntermediateRenderers();
        SetManagerInContext(kScene, nullptr);
    });
}

// The checks run in a fixed order: a selected pass with a live shader, then the mesh, then the
// index. So a null mesh just logs the SetPass message while no pass is set, and raises
// NullReferenceException once there is one. A bad index logs and draws nothing.
TEST(GraphicsBindings, DrawMeshNowNeedsAPassAMeshAndAValidIndex)
{
    EXPECT_IN_FRESH_PROCESS({
        GraphicsWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        Mesh* mesh = w.TwoSubMeshes();
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float position[3] = {0, 0, 0};
        float rotation[4] = {0, 0, 0, 1};
        const std::string withMatrix = "DrawMeshNow(TovakEngine.Mesh,TovakEngine.Matrix4x4,int)";
        const std::string pose = "DrawMeshNow(TovakEngine.Mesh,TovakEngine.Vector3,TovakEngine.Quaternion,int)";
        int all = -1;
        // Before any SetPass: the message, no exception, even for a null mesh.
        for (MonoObject* target : {w.world.Wrap(mesh), static_cast<MonoObject*>(nullptr)})
        {
            // The index is -1, which asks for the whole mesh, so the index itself cannot be the
            // reason for the refusal.
            const Outcome outcome = w.Call(withMatrix, {target, matrix, &all});
            EXPECT_FALSE(outcome.Raised());
        }
        EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 2u);
        EXPECT_EQ(w.vbo.Count(RecordingVBO::kDraw), 0);

        MonoObject* material = w.NewMaterial(kTwoPasses);
        int pass = 0;
        ASSERT_TRUE(w.world.Call("TovakEngine.Material:SetPass(int)", material, {&pass}).Bool());
        EXPECT_EQ(w.Call(withMatrix, {nullptr, matrix, &all}).raised, "System.NullReferenceException");

        struct Case
        {
            // With two sub-meshes, 0 and 1 draw one each and -1 draws both. 2 is one past the end,
            // and -2 shows that -1 alone stands for all, not negative numbers in general.
            int index;
            int draws; // -1: refused
        };
        for (bool usePose : {false, true})
            for (const Case& c : {Case{1, 1}, Case{-1, 2}, Case{0, 1}, Case{2, -1}, Case{-2, -1}})
            {
                // The buffer and the log are both emptied per case, since the checks below are on
                // totals.
                w.vbo.ClearCalls();
                log.Clear();
                // The case is const and arguments are passed by non-const address, hence the copy.
                int index = c.index;
                const Outcome outcome = usePose ? w.Call(pose, {w.world.Wrap(mesh), position, rotation, &index})
                                                : w.Call(withMatrix, {w.world.Wrap(mesh), matrix, &index});
                EXPECT_FALSE(outcome.Raised()) << c.index;
                if (c.draws < 0)
                {
                    EXPECT_EQ(log.Count("Graphics.DrawMeshNow: material index " + std::to_string(c.index) +
                                        " is out of range."),
                              1u);
                    // The message alone would not prove the refusal, so the draw count is checked
                    // to be 0 as well.
                    EXPECT_EQ(w.vbo.Count(RecordingVBO::kDraw), 0) << c.index;
                }
                else
                {
                    EXPECT_EQ(w.vbo.Count(RecordingVBO::kDraw), c.draws) << c.index;
                }
            }

        // The shader destroyed: the pass no longer counts.
        DestroySingleObject(ScriptingObjectToObject<Material>(material)->GetShader());
        log.Clear();
        EXPECT_FALSE(w.Call(withMatrix, {nullptr, matrix, &all}).Raised());
        EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 1u);
    });
}

// The draw sets the given matrix as the world, under a rendering camera's view; afterwards the
// device has its own world and view again. A refused index touches no matrix. Once the shader
// is destroyed, a real mesh is refused as a null one is.
TEST(GraphicsBindings, DrawMeshNowRestoresTheMatricesUsesARenderingCamerasViewAndNeedsALiveShader)
{
    // Runs the same draw twice, first with no current camera and then with one at (1, 2, 3), and
    // reads the device's call list to see which matrices were set and in what order.
    EXPECT_IN_FRESH_PROCESS({
        GraphicsWorld w;
        ASSERT_TRUE(w.world.Ready());
        Mesh* mesh = w.TwoSubMeshes();
        MonoObject* material = w.NewMaterialWithPassSet(kTwoPasses);
        ASSERT_NE(material, nullptr);
        Matrix4x4f view;
        view.SetTranslate(Vector3f(0, 0, -7));
        Matrix4x4f world;
        world.SetScale(Vector3f(2, 2, 2));
        auto same = [](const Matrix4x4f& a, const Matrix4x4f& b) {
            // Compared element by element without a tolerance: the matrices are saved and put
            // back, not recomputed, so they must be equal.
            return std::equal(a.m_Data, a.m_Data + 16, b.m_Data);
        };
        auto viewsSet = [&] {
            // Collects the view matrices set since the last ClearCalls, oldest first. The device
            // keeps call values as doubles, and a float stored that way converts back unchanged.
            std::vector<Matrix4x4f> views;
            for (const RecordingGfxDevice::Call& call : w.device.GetCalls())
                if (call.slot == GfxSlot::SetViewMatrix)
                {
                    Matrix4x4f m;
                    for (int i = 0; i < 16; ++i)
                        m.m_Data[i] = static_cast<float>(call.values[i]);
                    views.push_back(m);
                }
            return views;
        };
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};

        Camera* camera = CreateGameObject("Camera", "Transform", "Camera", nullptr)->QueryComponent<Camera>();
        camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
        for (Camera* rendering : {static_cast<Camera*>(nullptr), camera})
        {
            GetRenderManager().SetCurrentCamera(rendering);
            // The starting view and world are set before ClearCalls, so that these two calls do
            // not count among those made by the draw.
            w.device.SetViewMatrix(view);
            w.device.SetWorldMatrix(world);
            w.device.ClearCalls();
            int all = -1;
            ASSERT_FALSE(w.Call("DrawMeshNow(TovakEngine.Mesh,TovakEngine.Matrix4x4,int)",
                                {w.world.Wrap(mesh), matrix, &all})
                             .Raised());
            // Exactly one call in this slot, carrying the matrix the script passed. The device's
            // old world matrix therefore has to come back by another call, which the check on
            // GetWorldMatrix below confirms.
            EXPECT_EQ(w.device.CountSlot(GfxSlot::SetWorldMatrixAndType), 1);
            for (const RecordingGfxDevice::Call& call : w.device.GetCalls())
                if (call.slot == GfxSlot::SetWorldMatrixAndType)
                {
                    EXPECT_EQ(std::vector<double>(call.values.begin(), call.values.begin() + 16),
                              std::vector<double>(matrix, matrix + 16));
                }
            const std::vector<Matrix4x4f> views = viewsSet();
            if (rendering != nullptr)
            {
                // The camera's view before the draw, the saved one after it.
                ASSERT_EQ(views.size(), 2u);
                EXPECT_TRUE(same(views[0], camera->GetWorldToCameraMatrix()));
                // Guards the test itself: were the camera's view equal to the saved one, the
                // checks on order and restoring would prove nothing.
                EXPECT_FALSE(same(views[0], view));
            }
            else
            {
                // Without a camera the draw keeps the current view, so the one recorded call is
                // the restoring one.
                ASSERT_EQ(views.size(), 1u);
            }
            EXPECT_TRUE(same(views.back(), view));
            // Checks the device's final state as well as the call list.
            EXPECT_TRUE(same(w.device.GetViewMatrix(), view)) << (rendering != nullptr);
            EXPECT_TRUE(same(w.device.GetWorldMatrix(), world)) << (rendering != nullptr);

            // Out of range: refused before any matrix is set.
            w.device.ClearCalls();
            LogCapture log;
            // The mesh has sub-meshes 0 and 1, so 2 is the first index out of range.
            int bad = 2;
            ASSERT_FALSE(w.Call("DrawMeshNow(TovakEngine.Mesh,TovakEngine.Matrix4x4,int)",
                                {w.world.Wrap(mesh), matrix, &bad})
                             .Raised());
            EXPECT_EQ(log.Count("Graphics.DrawMeshNow: material index 2 is out of range."), 1u);
            // Refusing late would still restore the matrices and pass the state checks above, so
            // all four matrix slots are checked for having no calls.
            for (int slot : {int(GfxSlot::SetWorldMatrixAndType), int(GfxSlot::SetWorldMatrix),
                             int(GfxSlot::SetViewMatrix), int(GfxSlot::SetProjectionMatrix)})
                EXPECT_EQ(w.device.CountSlot(slot), 0) << slot;
        }
        GetRenderManager().SetCurrentCamera(nullptr);

        DestroySingleObject(ScriptingObjectToObject<Material>(material)->GetShader());
        w.vbo.ClearCalls();
        LogCapture log;
        float position[3] = {0, 0, 0};
        float rotation[4] = {0, 0, 0, 1};
        int all = -1;
        for (MonoObject* target : {w.world.Wrap(mesh), static_cast<MonoObject*>(nullptr)})
        {
            // Two targets through two overloads make four refusals, and the real mesh must end the
            // same way as the null one.
            EXPECT_FALSE(w.Call("DrawMeshNow(TovakEngine.Mesh,TovakEngine.Matrix4x4,int)", {target, matrix, &all})
                             .Raised());
            EXPECT_FALSE(w.Call("DrawMeshNow(TovakEngine.Mesh,TovakEngine.Vector3,TovakEngine.Quaternion,int)",
                                {target, position, rotation, &all})
                             .Raised());
        }
        EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 4u);
        EXPECT_EQ(w.vbo.Count(RecordingVBO::kDraw), 0);
    });
}

// The active render texture shows what a blit did to the target. Overloads without a destination
// leave it as it was, even when pass 3 of a two-pass shader is refused, while an explicit null
// destination makes the back buffer active. A null material is reported before the destination is
// touched, so the active texture stays null although a target was passed. The last call succeeds
// and makes the target active.
TEST(GraphicsBindings, BlitsReportNullMaterialsAndBadPassesAndKeepTheTargetWithoutADestination)
{
    // The steps build on one another through the active texture, so their order matters: the
    // null-material checks rely on the back buffer having been made active just before them.
    EXPECT_IN_FRESH_PROCESS({
        GraphicsWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        RenderTexture* source = w.NewRenderTexture();
        RenderTexture* target = w.NewRenderTexture();
        MonoObject* material = w.NewMaterial(kTwoPasses);
        RenderTexture::SetActive(target);
        ASSERT_EQ(RenderTexture::GetActive(), target);

        int pass = 3;
        w.Run("Blit(TovakEngine.Texture,TovakEngine.Material,int)", {w.world.Wrap(source), material, &pass});
        EXPECT_EQ(log.Count("Invalid pass number for Graphics.Blit"), 1u);
        EXPECT_EQ(RenderTexture::GetActive(), target);
        w.Run("Blit(TovakEngine.Texture,TovakEngine.Material)", {w.world.Wrap(source), material});
        EXPECT_EQ(RenderTexture::GetActive(), target);
        // An explicit null destination is the back buffer, made active.
        w.Run("Blit(TovakEngine.Texture,TovakEngine.RenderTexture,TovakEngine.Material)",
              {w.world.Wrap(source), nullptr, material});
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);

        w.Run("Blit(TovakEngine.Texture,TovakEngine.RenderTexture,TovakEngine.Material)",
              {w.world.Wrap(source), w.world.Wrap(target), nullptr});
        EXPECT_EQ(log.Count("Graphics.Blit: material is null"), 1u);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        w.Run("BlitMultiTap(TovakEngine.Texture,TovakEngine.RenderTexture,TovakEngine.Material,TovakEngine.Vector2[])",
              {w.world.Wrap(source), w.world.Wrap(target), nullptr, nullptr});
        EXPECT_EQ(log.Count("Graphics.BlitMultiTap: material is null"), 1u);
        // A null offsets array blits with no taps.
        w.Run("BlitMultiTap(TovakEngine.Texture,TovakEngine.RenderTexture,TovakEngine.Material,TovakEngine.Vector2[])",
              {w.world.Wrap(source), w.world.Wrap(target), material, nullptr});
        EXPECT_EQ(RenderTexture::GetActive(), target);
    });
}

// Covers which buffers SetRenderTarget accepts, singly and as an array, and what the active-buffer
// properties return. The part on stale buffers comes last because Release makes the colour and
// depth buffers fetched at the start unusable for the earlier checks.
TEST(GraphicsBindings, RenderTargetMixesCountsStaleBuffersAndTheActiveBuffers)
{
    EXPECT_IN_FRESH_PROCESS({
        GraphicsWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        RenderTexture* texture = w.NewRenderTexture();
        const std::string single = "SetRenderTarget(TovakEngine.RenderBuffer,TovakEngine.RenderBuffer)";
        const std::string many = "SetRenderTarget(TovakEngine.RenderBuffer[],TovakEngine.RenderBuffer)";
        auto bufferOf = [&](RenderTexture* t, bool color) {
            // The property returns a boxed struct, so its bytes are copied out of the box. With no
            // result the buffer stays zeroed.
            Buffer buffer{};
            const Outcome o = w.world.Call(std::string("TovakEngine.RenderTexture:") +
                                               (color ? "get_colorBuffer()" : "get_depthBuffer()"),
                                           w.world.Wrap(t));
            EXPECT_FALSE(o.Raised()) << o.message;
            if (o.result != nullptr)
                std::memcpy(&buffer, mono_object_unbox(o.result), sizeof(buffer));
            return buffer;
        };
        Buffer colour = bufferOf(texture, true);
        Buffer depth = bufferOf(texture, false);
        Buffer screen{};
        const std::string mixed = "SetRenderTarget can only mix color & depth buffers from RenderTextures. ";
        struct Case
        {
            // Colour and depth must both come from render textures or both be the screen. An empty
            // message marks a pair that is accepted, and active is the texture expected
            // afterwards.
            Buffer* colour;
            Buffer* depth;
            std::string message;
            RenderTexture* active;
        };
        for (const Case& c : {Case{&colour, &screen, mixed + "You're trying to set depth buffer from the screen.", nullptr},
                              Case{&screen, &depth, mixed + "You're trying to set color buffer from the screen.", nullptr},
                              Case{&colour, &depth, "", texture}, Case{&screen, &screen, "", nullptr}})
        {
            log.Clear();
            // Starting from no active texture makes a refused call visible: the active texture
            // must still be null.
            RenderTexture::SetActive(nullptr);
            w.Run(single, {c.colour, c.depth});
            if (!c.message.empty())
            {
                EXPECT_EQ(log.Count(c.message), 1u);
            }
            else
            {
                // An accepted pair must log nothing at all, not just avoid the two mixing
                // messages.
                EXPECT_EQ(log.Count(), 0u);
            }
            EXPECT_EQ(RenderTexture::GetActive(), c.active);
        }

        // Counts: 1 and 4 are taken, 0, 5 and null refused.
        MonoClass* bufferClass = w.world.EngineClass("RenderBuffer");
        for (int count : {0, 1, 4, 5, -1})
        {
            log.Clear();
            RenderTexture::SetActive(nullptr);
            MonoArray* array = nullptr;
            // The count -1 stands for passing null in place of an array.
            if (count >= 0)
            {
                array = mono_array_new(w.world.Domain(), bufferClass, count);
                for (int i = 0; i < count; ++i)
                {
                    // The elements are structs stored inline, so the address is worked out from
                    // the native size of Buffer, which has to equal the managed element size.
                    Buffer* slot = reinterpret_cast<Buffer*>(mono_array_addr_with_size(array, sizeof(Buffer), i));
                    // A reference written into a managed array from native code has to go through
                    // the write barrier, or the garbage collector may miss it. The surface pointer
                    // is not a managed reference, so a plain store will do.
                    mono_gc_wbarrier_generic_store(&slot->renderTexture, colour.renderTexture);
                    slot->bufferPtr = colour.bufferPtr;
                }
            }
            w.Run(many, {array, &depth});
            // 1 and 4 are the ends of the accepted range, and 0 and 5 lie just outside it. A
            // refused count must log once and leave no active texture.
            const bool taken = count == 1 || count == 4;
            EXPECT_EQ(log.Count("Invalid color buffer count for SetRenderTarget"), taken ? 0u : 1u) << count;
            EXPECT_EQ(RenderTexture::GetActive(), taken ? texture : nullptr) << count;
        }

        EXPECT_EQ(colour.bufferPtr, &w.colourSurface);
        EXPECT_EQ(depth.bufferPtr, &w.depthSurface);
        // The active buffers: the texture's wrapper and the surfaces the device reports (none on
        // the recording device).
        RenderTexture::SetActive(texture);
        auto active = [&](const char* member) {
            // Works like bufferOf but on the static Graphics properties, so it reads whatever is
            // active at the time of the call.
            Buffer buffer{};
            const Outcome o = w.Call(member);
            EXPECT_FALSE(o.Raised()) << o.message;
            if (o.result != nullptr)
                std::memcpy(&buffer, mono_object_unbox(o.result), sizeof(buffer));
            return buffer;
        };
        const Buffer activeColour = active("get_activeColorBuffer()");
        EXPECT_EQ(activeColour.renderTexture, colour.renderTexture);
        EXPECT_EQ(activeColour.bufferPtr, nullptr);
        EXPECT_EQ(active("get_activeDepthBuffer()").renderTexture, colour.renderTexture);
        RenderTexture::SetActive(nullptr);
        const Buffer back = active("get_activeColorBuffer()");
        EXPECT_EQ(back.renderTexture, nullptr);
        EXPECT_EQ(back.bufferPtr, nullptr);

        // Buffers kept across Release name surfaces that are gone: refused, target unchanged.
        texture->Release();
        log.Clear();
        w.Run(single, {&colour, &depth});
        EXPECT_EQ(log.Count("SetRenderTarget: the buffer does not belong to its render texture (released or "
                            "re-created)."),
                  1u);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    });
}

// The array holds lights at 1 and 3 and nulls at 0 and 2. Nulls are skipped without using up a
// slot, so the lights land in slots 0 and 1. A null array sets no light but still sets the ambient
// colour once, and an array two longer than the device limit fills just maxLights slots.
TEST(GraphicsBindings, VertexLightsFillSlotsInOrderUpToTheDeviceLimit)
{
    EXPECT_IN_FRESH_PROCESS({
        GraphicsWorld w;
        ASSERT_TRUE(w.world.Ready());
        MonoClass* lightClass = w.world.EngineClass("Light");
        auto makeLight = [&](float red) {
            // A fresh game object per light, so that the wrappers put in the arrays stand for
            // different lights.
            Light* light = CreateGameObject("Light", "Transform", "Light", nullptr)->QueryComponent<Light>();
            light->SetColor(ColorRGBAf(red, 0, 0, 1));
            light->SetIntensity(1.0f);
            return light;
        };
        Light* a = makeLight(0.25f);
        Light* b = makeLight(0.5f);
        MonoArray* lights = mono_array_new(w.world.Domain(), lightClass, 4);
        mono_array_setref(lights, 1, w.world.Wrap(a));
        mono_array_setref(lights, 3, w.world.Wrap(b));
        w.device.ClearCalls();
        w.Run("SetupVertexLights(TovakEngine.Light[])", {lights});
        std::vector<double> slots;
        for (const RecordingGfxDevice::Call& call : w.device.GetCalls())
            if (call.slot == GfxSlot::SetLight)
                slots.push_back(call.values[0]);
        EXPECT_EQ(slots, (std::vector<double>{0, 1}));
        ASSERT_EQ(w.device.CountSlot(GfxSlot::DisableLights), 1);
        for (const RecordingGfxDevice::Call& call : w.device.GetCalls())
            if (call.slot == GfxSlot::DisableLights)
            {
                // The argument is the first slot to switch off: with 0 and 1 in use, that is 2.
                EXPECT_EQ(call.values[0], 2.0);
            }

        // A null array: no lights, every slot off.
        w.device.ClearCalls();
        w.Run("SetupVertexLights(TovakEngine.Light[])", {nullptr});
        EXPECT_EQ(w.device.CountSlot(GfxSlot::SetLight), 0);
        EXPECT_EQ(w.device.CountSlot(GfxSlot::SetAmbient), 1);

        // More lights than the device has slots.
        const int maxLights = GetGraphicsCaps().maxLights;
        MonoArray* many = mono_array_new(w.world.Domain(), lightClass, maxLights + 2);
        for (int i = 0; i < maxLights + 2; ++i)
            mono_array_setref(many, i, w.world.Wrap(makeLight(0.1f)));
        w.device.ClearCalls();
        w.Run("SetupVertexLights(TovakEngine.Light[])", {many});
        EXPECT_EQ(w.device.CountSlot(GfxSlot::SetLight), maxLights);
    });
}
} // namespace

namespace
{
// The managed overload lets a null texture through, and the native drawing reports it. That has to
// happen before the view and projection are set up for screen drawing, hence the two zero counts.
TEST(GraphicsBindings, DrawTextureWithoutATextureIsReportedByTheGUIDrawing)
{
    // Uses the real binding on the recording device, where DrawTextureOverloadsFillTheirDefaults
    // looks at the recorded arguments instead.
    EXPECT_IN_FRESH_PROCESS({
        GraphicsWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        float screen[4] = {0, 0, 8, 8};
        w.device.ClearCalls();
        w.Run("DrawTexture(TovakEngine.Rect,TovakEngine.Texture)", {screen, nullptr});
        EXPECT_EQ(log.Count("DrawGUITexture: texture is null"), 1u);
        EXPECT_EQ(w.device.CountSlot(GfxSlot::SetViewMatrix), 0);
        EXPECT_EQ(w.device.CountSlot(GfxSlot::SetProjectionMatrix), 0);
    });
}
} // namespace
