// The GL scripting class on the recording device: primitive kinds, forwarding, the matrix
// stacks and clears.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/GraphicsBindings.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;
using Call = RecordingGfxDevice::Call;

// Sixteen plain floats, standing in for the managed Matrix4x4 when an argument is passed by
// address or a boxed result is copied out.
struct Matrix
{
    float m[16];
};

Matrix ToManaged(const Matrix4x4f& matrix)
{
    // The 64 bytes are copied in order with no transposition, here and in ToNative, so a round
    // trip keeps each bit.
    Matrix value;
    std::memcpy(value.m, matrix.m_Data, sizeof(value.m));
    return value;
}

Matrix4x4f ToNative(const Matrix& value)
{
    Matrix4x4f matrix;
    std::memcpy(matrix.m_Data, value.m, sizeof(value.m));
    return matrix;
}

// A matrix that differs for every seed and kind.
Matrix4x4f Distinct(int seed, int kind)
{
    Matrix4x4f matrix;
    // The ranges cannot overlap: a kind takes 16 of its 20 values, and kinds 0 to 2 end at 55,
    // below the next seed's 100. Seed 1 with kind 2, for example, holds 140 to 155. These are
    // whole numbers that a float holds exactly.
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = static_cast<float>(seed * 100 + kind * 20 + i);
    return matrix;
}

// Compares bytes, with no tolerance, so even 0 and -0 differ. That suits matrices which should
// have been copied or computed by the same steps.
bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

// Joins the scripting world to a recording device installed as the global one. Tests call GL
// members through GL or Run, then look at the recorded calls, the device's matrices or the stack
// depths.
struct GLWorld
{
    World world;
    RecordingGfxDevice device;

    GLWorld()
    {
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // device still exists.
    ~GLWorld() { SetGfxDevice(nullptr); }

    // GL's members are static, hence the null instance. Value arguments are passed as addresses,
    // so the caller's variables must live until the call returns.
    Outcome GL(const std::string& member, std::vector<void*> arguments = {})
    {
        return world.Call("TovakEngine.GL:" + member, nullptr, std::move(arguments));
    }
    // For calls that must not raise. A failure is reported with the member's name, but the test
    // goes on.
    void Run(const std::string& member, std::vector<void*> arguments = {})
    {
        const Outcome outcome = GL(member, std::move(arguments));
        EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
    }
    Matrix4x4f ModelView()
    {
        const Outcome outcome = GL("get_modelview()");
        EXPECT_FALSE(outcome.Raised()) << outcome.message;
        // Zeroed first, so a call without a result gives a zero matrix and a failed comparison
        // instead of a read through null.
        Matrix value{};
        if (outcome.result != nullptr)
            std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(value));
        return ToNative(value);
    }
    // Gives view, world and projection a different matrix each, so DeviceHolds also notices if two
    // of them were swapped. Going through the device's setters, it should come before ClearCalls
    // where a test counts calls.
    void SetDevice(int seed)
    {
        device.SetViewMatrix(Distinct(seed, 0));
        device.SetWorldMatrix(Distinct(seed, 1));
        device.SetProjectionMatrix(Distinct(seed, 2));
    }
    bool DeviceHolds(int seed)
    {
        return Same(device.GetViewMatrix(), Distinct(seed, 0)) && Same(device.GetWorldMatrix(), Distinct(seed, 1)) &&
               Same(device.GetProjectionMatrix(), Distinct(seed, 2));
    }
    std::vector<int> Depths()
    {
        // View, world and projection, in that order; the tests expect the three to move together.
        return {GetViewMatrixStack().GetDepth(), GetWorldMatrixStack().GetDepth(),
                GetProjectionMatrixStack().GetDepth()};
    }
};

TEST(GLBindings, TableMatchesTheExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetGLInternalCalls()), ExternMembersOf({"GL"}));
    // The comparison above would also hold if both lists were empty or had lost the same member;
    // the fixed count catches that. It has to change whenever an extern is added or removed.
    EXPECT_EQ(GetGLInternalCalls().size(), 28u);
}

TEST(GLBindings, BeginMapsTheModesAndRefusesTheRest)
{
    EXPECT_IN_FRESH_PROCESS({
        GLWorld w;
        ASSERT_TRUE(w.world.Ready());
        struct Case
        {
            // The value a script passes, and below it the value the device should receive. The two
            // numberings differ: mode 1 arrives as 3 and mode 4 as 0.
            int mode;
            int kind; // -1: refused
        };
        for (const Case& c : {Case{1, 3}, Case{4, 0}, Case{5, 1}, Case{7, 2}, Case{0, -1}, Case{2, -1}, Case{8, -1},
                              Case{-1, -1}})
        {
            w.device.ClearCalls();
            // Arguments are passed as pointers to non-const data, so the const case needs a local
            // copy.
            int mode = c.mode;
            const Outcome outcome = w.GL("Begin(int)", {&mode});
            // A refused mode must raise before the device is reached, so no begin may be recorded.
            if (c.kind < 0)
            {
                EXPECT_EQ(outcome.raised, "TovakEngine.TovakException") << c.mode;
                EXPECT_EQ(outcome.message, "Invalid mode for GL.Begin");
                EXPECT_EQ(w.device.CountSlot(GfxSlot::ImmediateBegin), 0) << c.mode;
                continue;
            }
            EXPECT_FALSE(outcome.Raised()) << c.mode;
            // Stops the test if nothing was recorded, because the next lines index the first call.
            ASSERT_EQ(w.device.GetCalls().size(), 1u);
            EXPECT_EQ(w.device.GetCalls()[0].slot, GfxSlot::ImmediateBegin);
            EXPECT_EQ(w.device.GetCalls()[0].values, (std::vector<double>{double(c.kind)})) << c.mode;
        }
    });
}

// Each member is called once, and the record must match the table in order and in length. The
// two-component forms supply 0 as the third coordinate, so TexCoord2(1, 2) arrives as 1, 2, 0. The
// MultiTexCoord forms put the unit first, so unit 2 with the same pair arrives as 2, 1, 2, 0.
TEST(GLBindings, VertexMembersForwardToTheImmediateSlots)
{
    EXPECT_IN_FRESH_PROCESS({
        GLWorld w;
        ASSERT_TRUE(w.world.Ready());
        float x = 1, y = 2, z = 3;
        int unit = 2;
        float v[3] = {4, 5, 6};
        float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        int event = 9;
        MonoBoolean on = 1;
        w.device.ClearCalls();
        w.Run("Vertex3(single,single,single)", {&x, &y, &z});
        w.Run("Vertex(TovakEngine.Vector3)", {v});
        w.Run("Color(TovakEngine.Color)", {colour});
        w.Run("TexCoord(TovakEngine.Vector3)", {v});
        w.Run("TexCoord2(single,single)", {&x, &y});
        w.Run("TexCoord3(single,single,single)", {&x, &y, &z});
        w.Run("MultiTexCoord2(int,single,single)", {&unit, &x, &y});
        w.Run("MultiTexCoord3(int,single,single,single)", {&unit, &x, &y, &z});
        w.Run("MultiTexCoord(int,TovakEngine.Vector3)", {&unit, v});
        w.Run("End()");
        w.Run("SetRevertBackfacing(bool)", {&on});
        w.Run("IssuePluginEvent(int)", {&event});
        const std::vector<std::pair<int, std::vector<double>>> expected = {
            {GfxSlot::ImmediateVertex, {1, 2, 3}},
            {GfxSlot::ImmediateVertex, {4, 5, 6}},
            {GfxSlot::ImmediateColor, {0.1f, 0.2f, 0.3f, 0.4f}},
            {GfxSlot::ImmediateTexCoordAll, {4, 5, 6}},
            {GfxSlot::ImmediateTexCoordAll, {1, 2, 0}},
            {GfxSlot::ImmediateTexCoordAll, {1, 2, 3}},
            {GfxSlot::ImmediateTexCoord, {2, 1, 2, 0}},
            {GfxSlot::ImmediateTexCoord, {2, 1, 2, 3}},
            {GfxSlot::ImmediateTexCoord, {2, 4, 5, 6}},
            {GfxSlot::ImmediateEnd, {}},
            {GfxSlot::SetInvertBackfaces, {1}},
            {GfxSlot::IssuePluginEvent, {9}},
        };
        ASSERT_EQ(w.device.GetCalls().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(w.device.GetCalls()[i].slot, expected[i].first) << i;
            // Values are recorded as doubles, so the colour row is written with float literals:
            // 0.1f widened to double is not the same number as 0.1.
            EXPECT_EQ(w.device.GetCalls()[i].values, expected[i].second) << i;
        }
    });
}

// A stack starts at depth 1 and stops at 16, which leaves room for 15 pushes. One script call
// moves three stacks, so each refusal logs three messages. A push saves the device's current
// matrices in the present top entry, which is why the last pop, on an empty stack, loads level 1
// and no longer the identity the stack began with.
TEST(GLBindings, PushAndPopKeepFifteenLevelsAndLoadTheCurrentOnesAfterARefusal)
{
    EXPECT_IN_FRESH_PROCESS({
        GLWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        // Nothing pushed: three refusals, and the identities the stacks start with are loaded.
        w.SetDevice(99);
        w.device.ClearCalls();
        w.Run("PopMatrix()");
        EXPECT_EQ(log.Count("Matrix stack empty"), 3u);
        EXPECT_EQ(w.device.GetSlots(),
                  (std::vector<int>{GfxSlot::SetViewMatrix, GfxSlot::SetWorldMatrix, GfxSlot::SetProjectionMatrix}));
        EXPECT_TRUE(Same(w.device.GetViewMatrix(), Matrix4x4f::identity));
        EXPECT_TRUE(Same(w.device.GetWorldMatrix(), Matrix4x4f::identity));
        EXPECT_TRUE(Same(w.device.GetProjectionMatrix(), Matrix4x4f::identity));

        for (int level = 1; level <= 15; ++level)
        {
            // Each level gets its own matrices before it is saved, so the pops can tell which
            // level came back.
            w.SetDevice(level);
            w.Run("PushMatrix()");
        }
        EXPECT_EQ(log.Count("Matrix stack full depth reached"), 0u);
        EXPECT_EQ(w.Depths(), (std::vector<int>{16, 16, 16}));
        w.SetDevice(16);
        w.Run("PushMatrix()");
        EXPECT_EQ(log.Count("Matrix stack full depth reached"), 3u);
        EXPECT_EQ(w.Depths(), (std::vector<int>{16, 16, 16}));
        // The refused push's pop lands on level 15, and so on down.
        for (int level = 15; level >= 1; --level)
        {
            // Overwrites the device first, so that a match afterwards can only come from the pop.
            w.SetDevice(0);
            w.Run("PopMatrix()");
            EXPECT_TRUE(w.DeviceHolds(level)) << level;
        }
        EXPECT_EQ(log.Count("Matrix stack empty"), 3u);
        w.SetDevice(0);
        w.Run("PopMatrix()");
        EXPECT_EQ(log.Count("Matrix stack empty"), 6u);
        EXPECT_TRUE(w.DeviceHolds(1));
    });
}

// Runs once with the stacks at their starting depth and once with them full. The full case matters
// because a push is refused there: keeping the matrices by pushing them during the call would lose
// them and log a message.
TEST(GLBindings, InvalidateStateKeepsTheMatricesAndTheStacksAtEveryDepth)
{
    EXPECT_IN_FRESH_PROCESS({
        GLWorld w;
        ASSERT_TRUE(w.world.Ready());
        LogCapture log;
        for (int pushes : {0, 15})
        {
            for (int i = 0; i < pushes; ++i)
            {
                w.SetDevice(i + 1);
                w.Run("PushMatrix()");
            }
            // Taken before the call, to be compared after it.
            const std::vector<int> depths = w.Depths();
            // Seed 42 is never pushed, so these matrices exist on the device alone and cannot be
            // recovered from a stack.
            w.SetDevice(42);
            w.device.ClearCalls();
            w.Run("InvalidateState()");
            EXPECT_EQ(w.device.CountSlot(GfxSlot::InvalidateState), 1);
            EXPECT_TRUE(w.DeviceHolds(42)) << pushes;
            EXPECT_EQ(w.Depths(), depths);
            // The log spans both rounds, so this also shows that none of the 15 pushes was
            // refused.
            EXPECT_EQ(log.Count(), 0u) << pushes;
        }
        // The level the script pushed last is still there.
        w.Run("PopMatrix()");
        EXPECT_TRUE(w.DeviceHolds(15));
    });
}

// The world matrix starts as something other than identity, so reading back exactly m shows that
// set_modelview clears it. Multiplying by n twice must give m * n, where accumulation would give m
// * n * n. The quaternion has unit length (0.36 + 0.64 = 1), and n mixes scale with a translation,
// so the order of the product matters.
TEST(GLBindings, ModelViewMultMatrixIdentityAndProjection)
{
    EXPECT_IN_FRESH_PROCESS({
        GLWorld w;
        ASSERT_TRUE(w.world.Ready());
        Matrix4x4f m;
        m.SetTR(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f));
        Matrix4x4f n;
        n.SetScale(Vector3f(2, 3, 4));
        n.Get(0, 3) = 5;
        w.device.SetWorldMatrix(Distinct(1, 1));
        Matrix managed = ToManaged(m);
        w.Run("set_modelview(TovakEngine.Matrix4x4)", {&managed});
        EXPECT_TRUE(Same(w.ModelView(), m));
        // The world is replaced, not multiplied onto the old model-view.
        Matrix managedN = ToManaged(n);
        w.Run("MultMatrix(TovakEngine.Matrix4x4)", {&managedN});
        w.Run("MultMatrix(TovakEngine.Matrix4x4)", {&managedN});
        EXPECT_TRUE(Same(w.ModelView(), m * n));

        w.Run("LoadIdentity()");
        EXPECT_TRUE(Same(w.device.GetViewMatrix(), Matrix4x4f::identity));
        EXPECT_TRUE(Same(w.device.GetWorldMatrix(), Matrix4x4f::identity));

        w.Run("LoadProjectionMatrix(TovakEngine.Matrix4x4)", {&managed});
        EXPECT_TRUE(Same(w.device.GetProjectionMatrix(), m));

        // Both clip-space conventions of this platform's devices leave the matrix as it is.
        for (MonoBoolean intoTexture : {MonoBoolean(0), MonoBoolean(1)})
        {
            const Outcome outcome =
                w.GL("GetGPUProjectionMatrix(TovakEngine.Matrix4x4,bool)", {&managed, &intoTexture});
            // Has to stop here on failure, since the unboxing below needs a result.
            ASSERT_FALSE(outcome.Raised()) << outcome.message;
            Matrix result{};
            std::memcpy(&result, mono_object_unbox(outcome.result), sizeof(result));
            EXPECT_TRUE(Same(ToNative(result), m));
        }
    });
}

// Most expected values come from calling the engine's own function with the same input, so these
// checks pin the forwarding and the order of arguments, not the matrix formulas. Left 10, right
// 50, bottom 80 and top 20 become a rectangle at (10, 80) with width 50 - 10 = 40 and height 20 -
// 80 = -60. The viewport is zeroed between the two calls so that the second reading cannot be left
// over from the first.
TEST(GLBindings, PixelMatricesOrthoViewportAndClears)
{
    EXPECT_IN_FRESH_PROCESS({
        GLWorld w;
        ASSERT_TRUE(w.world.Ready());
        GetRenderManager().SetWindowRect(Rectf(0, 0, 200, 100));
        // Outside a camera's render nothing happens at all.
        w.device.ClearCalls();
        w.Run("LoadPixelMatrix()");
        EXPECT_TRUE(w.device.GetCalls().empty());

        Camera* camera = CreateGameObject("Camera", "Transform", "Camera", nullptr)->QueryComponent<Camera>();
        camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
        GetRenderManager().SetCurrentCamera(camera);
        w.Run("LoadPixelMatrix()");
        const Matrix4x4f fromCamera = w.device.GetProjectionMatrix();
        LoadPixelMatrix(camera->GetPixelRect(), w.device, true, true);
        EXPECT_TRUE(Same(fromCamera, w.device.GetProjectionMatrix()));
        GetRenderManager().SetCurrentCamera(nullptr);

        float l = 10, r = 50, b = 80, t = 20;
        w.device.SetViewMatrix(Distinct(1, 0));
        w.Run("LoadPixelMatrix(single,single,single,single)", {&l, &r, &b, &t});
        const Matrix4x4f fromArgs = w.device.GetProjectionMatrix();
        EXPECT_TRUE(Same(w.device.GetViewMatrix(), Matrix4x4f::identity));
        LoadPixelMatrix(Rectf(10, 80, 40, -60), w.device, true, true);
        EXPECT_TRUE(Same(fromArgs, w.device.GetProjectionMatrix()));

        w.Run("LoadOrtho()");
        const Matrix4x4f ortho = w.device.GetProjectionMatrix();
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
        EXPECT_TRUE(Same(ortho, w.device.GetProjectionMatrix()));
        EXPECT_TRUE(Same(w.device.GetViewMatrix(), Matrix4x4f::identity));

        float rect[4] = {1.4f, 2.6f, 30.0f, 40.0f};
        w.Run("Viewport(TovakEngine.Rect)", {rect});
        int port[4];
        w.device.GetViewport(port);
        w.device.SetViewport(0, 0, 0, 0);
        SetGLViewport(Rectf(1.4f, 2.6f, 30.0f, 40.0f));
        int expected[4];
        w.device.GetViewport(expected);
        EXPECT_EQ(std::vector<int>(port, port + 4), std::vector<int>(expected, expected + 4));

        struct Case
        {
            // The two switches a script passes, followed by the flags the device should see. Depth
            // alone gives 6, colour alone 1, and both give 6 + 1 = 7.
            MonoBoolean depth, colour;
            double flags;
        };
        float colour[4] = {2.0f, -1.0f, 0.5f, 1.0f};
        for (const Case& c : {Case{1, 0, 6}, Case{0, 1, 1}, Case{1, 1, 7}, Case{0, 0, 0}})
        {
            w.device.ClearCalls();
            MonoBoolean depth = c.depth, clearColour = c.colour;
            w.Run("Clear(bool,bool,TovakEngine.Color)", {&depth, &clearColour, colour});
            // Holds for the row with both switches off too: the clear still reaches the device,
            // with flags 0.
            ASSERT_EQ(w.device.GetCalls().size(), 1u);
            // The colour goes to the device unconverted.
            EXPECT_EQ(w.device.GetCalls()[0].values, (std::vector<double>{c.flags, 2, -1, 0.5, 1, 1, 0}));
        }

        // No camera, or no skybox: nothing.
        w.device.ClearCalls();
        MonoBoolean yes = 1;
        w.Run("ClearWithSkybox(bool,TovakEngine.Camera)", {&yes, nullptr});
        w.Run("ClearWithSkybox(bool,TovakEngine.Camera)", {&yes, w.world.Wrap(camera)});
        EXPECT_TRUE(w.device.GetCalls().empty());
    });
}
} // namespace
