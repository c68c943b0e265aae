/*
 * Calls the managed TovakEngine.Camera members through Mono and compares what they return, raise
 * or log with the state of the native Camera behind the wrapper. Each test runs in a fresh
 * process, builds a World, checks that it is ready and then creates its cameras; tests whose
 * numbers depend on the screen size set the window rect themselves. CameraCalls ties one wrapper
 * to a World, builds the full managed signature from a short member name and unboxes the result.
 * Values are often written on one side and read on the other, so a setter and getter that share
 * the same mistake cannot hide it. Several tests pass the wrapper of a game object as the
 * receiver, which shows which checks run before the camera is resolved.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Shader.h"
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::ObjectsOf;
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// Managed members of one camera by name, with the result unboxed.
struct CameraCalls
{
    // Borrowed, so the World must be declared before this helper in the test body and outlive it.
    World& world;
    // The receiver handed to every call made through this helper. It need not wrap a camera:
    // StaticsAndUnresolvedCameras puts a game object's wrapper here to see how members react when
    // no camera can be resolved.
    MonoObject* self;

    // The member is given with its parameter list, because the signature picks the method:
    // "get_depth()" becomes "TovakEngine.Camera:get_depth()". Arguments are untyped: a value type
    // goes in as the address of the value, a reference type as the managed object itself, and a
    // null reference as nullptr. Nothing here checks them against the signature. A managed
    // exception comes back in the Outcome, so callers have to look at Raised().
    Outcome Call(const std::string& member, std::vector<void*> arguments = {}) const
    {
        return world.Call("TovakEngine.Camera:" + member, self, std::move(arguments));
    }
    // T has to have the size and layout of the property's managed type, since sizeof(T) raw bytes
    // are copied out of the boxed result. Enum properties are therefore read as int, and bool
    // properties go through Bool().
    template <class T>
    T Get(const std::string& property) const
    {
        const Outcome outcome = Call("get_" + property + "()");
        // This has to be an EXPECT: the fatal ASSERT macros return without a value and do not
        // compile in a function that returns T. A raised exception is recorded as a failure and
        // the test carries on with a zero value.
        EXPECT_FALSE(outcome.Raised()) << property << ": " << outcome.message;
        // Value-initialised, so a call that yields no object returns zeros instead of
        // uninitialised memory.
        T value{};
        // Unboxing gives a pointer into the managed object. Copying the bytes out means the
        // returned value no longer depends on that object staying alive.
        if (outcome.result != nullptr)
            std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
        return value;
    }
    // The type is the parameter's name as written in the managed signature, and it must agree with
    // T by hand: Set("depth", "single", 7.5f) calls set_depth(single) with the address of a
    // four-byte float. A literal of the wrong C++ type, such as 7.5 without the f, would pass
    // eight bytes of a double to a method that reads a float.
    template <class T>
    void Set(const std::string& property, const char* type, T value) const
    {
        // The address of the by-value parameter is enough, as it lives until this function returns
        // and the call is finished by then.
        const Outcome outcome = Call("set_" + property + "(" + type + ")", {&value});
        EXPECT_FALSE(outcome.Raised()) << property << ": " << outcome.message;
    }
    // Covers the Camera methods that take one Vector3. T follows the managed return type: Vector3f
    // for the point conversions and ManagedRay for the two ray methods. The point is a copy, so
    // the caller's vector cannot be changed through the address passed on.
    template <class T>
    T Convert(const std::string& method, Vector3f point) const
    {
        const Outcome outcome = Call(method + "(TovakEngine.Vector3)", {&point});
        EXPECT_FALSE(outcome.Raised()) << method << ": " << outcome.message;
        // Zeros stand for a missing result here too. Some tests also expect a zero vector from a
        // failed conversion, so it is the Raised() check above that tells an exception from such
        // an answer.
        T value{};
        if (outcome.result != nullptr)
            std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
        return value;
    }
    // A managed bool is read as its one-byte MonoBoolean and compared with zero, so a stored byte
    // of 2 counts as true just as 1 does.
    bool Bool(const std::string& property) const { return Get<MonoBoolean>(property) != 0; }
};

// Mirrors the boxed ray as six consecutive floats, so the order of the fields matters.
// AllCamerasRaysAndCopies reads the same layout by index: values[2] is the origin's z and
// values[5] the direction's z.
struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};

// Returns a borrowed pointer to the camera component; the game object is left in place for the
// rest of the test process. Cameras given no depth share depth 0, so tests that care about the
// order pass different depths.
Camera* MakeCamera(const char* name, float depth = 0.0f)
{
    // The nullptr ends the variadic list of component names and must stay last.
    Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "Camera", nullptr);
    Camera* camera = gameObject->QueryComponent<Camera>();
    camera->SetDepth(depth);
    return camera;
}

// Compares each component on its own instead of the distance between the points. A NaN in either
// vector makes its comparison false, so the result is false as well. A tolerance of 0 asks for
// equal components, as the ScreenToViewportPoint check does.
bool Near(const Vector3f& a, const Vector3f& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// False as soon as one component is NaN or infinite. It serves where a degenerate camera has no
// particular expected result but must still give usable numbers.
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The camera list is ordered by depth, not by creation: Front (depth 1) is created before Back
// (depth -1), yet the expected list is Back, Front. With no cameras the getter returns an empty
// array, not null. CopyFrom takes over depth, position, field of view, background colour and depth
// texture mode, while rendering path, occlusion culling, transparency sorting, HDR and spherical
// layer culling keep the target's own values. The source sets those five away from their defaults
// so that an accidental copy would show.
TEST(CameraBindings, AllCamerasRaysAndCopies)
{
    // The body changes process-wide state such as GetRenderManager() and leaves its cameras alive,
    // so it runs in its own process. For the ray, (240, 160) is the middle of the 480 by 320
    // window. Back stands at z -10 and looks along +z, so the ray starts on the near plane at -10
    // plus the near distance, and its direction has a z of 1.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        const Outcome none = world.Call("TovakEngine.Camera:get_allCameras()", nullptr);
        ASSERT_FALSE(none.Raised()) << none.message;
        ASSERT_NE(none.Array(), nullptr);
        EXPECT_EQ(mono_array_length(none.Array()), 0u);

        Camera* front = MakeCamera("Front", 1.0f);
        Camera* back = MakeCamera("Back", -1.0f);
        back->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));

        const Outcome all = world.Call("TovakEngine.Camera:get_allCameras()", nullptr);
        ASSERT_FALSE(all.Raised()) << all.message;
        EXPECT_EQ(ObjectsOf(all.Array()), (std::vector<Object*>{back, front}));

        Vector3f centre(240.0f, 160.0f, 0.0f);
        const Outcome ray = world.Call("TovakEngine.Camera:ScreenPointToRay(TovakEngine.Vector3)", world.Wrap(back),
                                       {&centre});
        ASSERT_FALSE(ray.Raised()) << ray.message;
        const float* values = static_cast<const float*>(mono_object_unbox(ray.result));
        EXPECT_NEAR(values[2], -10.0f + back->GetNear(), 1e-4f);
        EXPECT_NEAR(values[5], 1.0f, 1e-5f);

        // A missing source is logged and copies nothing; it is checked before the camera.
        LogCapture log;
        const Outcome refused =
            world.Call("TovakEngine.Camera:CopyFrom(TovakEngine.Camera)", world.Wrap(front), {nullptr});
        EXPECT_FALSE(refused.Raised()) << refused.message;
        EXPECT_EQ(log.Count("Camera to copy from must not be null"), 1u);
        EXPECT_EQ(front->GetDepth(), 1.0f);
        const Outcome refusedOnStranger = world.Call("TovakEngine.Camera:CopyFrom(TovakEngine.Camera)",
                                                     world.Wrap(front->GetGameObject()), {nullptr});
        EXPECT_FALSE(refusedOnStranger.Raised()) << refusedOnStranger.message;

        back->SetRenderingPath(2);
        back->SetUseOcclusionCulling(false);
        back->SetTransparencySortMode(2);
        back->SetHDR(true);
        back->SetLayerCullSpherical(true);
        back->SetFov(33.0f);
        back->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        back->SetDepthTextureMode(1);
        const Outcome copied =
            world.Call("TovakEngine.Camera:CopyFrom(TovakEngine.Camera)", world.Wrap(front), {world.Wrap(back)});
        ASSERT_FALSE(copied.Raised()) << copied.message;
        EXPECT_EQ(front->GetDepth(), -1.0f);
        EXPECT_EQ(front->GetPosition(), Vector3f(0.0f, 0.0f, -10.0f));
        EXPECT_EQ(front->GetFov(), 33.0f);
        EXPECT_EQ(front->GetBackgroundColor().r, 1.0f);
        EXPECT_EQ(front->GetDepthTextureMode(), 1);
        EXPECT_EQ(front->GetRenderingPath(), -1);
        EXPECT_TRUE(front->GetUseOcclusionCulling());
        EXPECT_EQ(front->GetTransparencySortMode(), 0);
        EXPECT_FALSE(front->GetHDR());
        EXPECT_FALSE(front->GetLayerCullSpherical());
    });
}

// Table-driven checks of the plain properties: the default is read first, then a new value is
// written and read back. Many of the written values are unusual on purpose, since the setters are
// expected to store what they get without clamping. The rows share one camera, so changes from
// earlier rows are still in force in later ones.
TEST(CameraBindings, StateMembersDefaultsReadBackAndEffects)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        Camera* camera = MakeCamera("Camera");
        const CameraCalls c{world, world.Wrap(camera)};

        struct FloatCase
        {
            const char* name;
            // The value expected before this test has set the property. The aspect row counts on
            // no earlier row having set an aspect, so it still follows the window: 1024 / 768,
            // about 1.333.
            float initial;
            // Stored as given, even where no usable projection results, such as a field of view of
            // -5 or a near plane of 0.
            float set;
        };
        for (const FloatCase& f : {FloatCase{"fieldOfView", 60.0f, -5.0f}, FloatCase{"nearClipPlane", 0.3f, 0.0f},
                                   FloatCase{"farClipPlane", 1000.0f, -1.0f}, FloatCase{"orthographicSize", 100.0f, 0.0f},
                                   FloatCase{"depth", 0.0f, 7.5f}, // An implicit aspect already follows the window.
                                   FloatCase{"aspect", 1024.0f / 768.0f, -2.0f}})
        {
            // Compared with a small tolerance because the implicit aspect is computed; the
            // read-back further down is exact because a stored float should return unchanged.
            EXPECT_FLOAT_EQ(c.Get<float>(f.name), f.initial) << f.name;
            // Read for its side effect: fetching the matrix brings the projection up to date and
            // clears the dirty flag that the previous row's setter left behind.
            c.Get<Matrix4x4f>("projectionMatrix");
            // Without a clean starting point the dirty check after the setter would prove nothing.
            ASSERT_FALSE(camera->IsProjectionDirty());
            c.Set(f.name, "single", f.set);
            EXPECT_EQ(c.Get<float>(f.name), f.set) << f.name;
            // Depth is left out of the dirty check. The name is turned into a std::string because
            // comparing two char pointers would compare addresses, not text.
            if (std::string(f.name) != "depth")
            {
                EXPECT_TRUE(camera->IsProjectionDirty()) << f.name;
            }
        }
        struct IntCase
        {
            const char* name;
            // The parameter type used to find the setter. Enum types are named here while the
            // value still travels as a plain int.
            const char* type;
            // For cullingMask, -1 is the pattern with all 32 bits set, so a new camera starts with
            // every layer bit on.
            int initial;
            // Must come back unchanged: a transparencySortMode of -3 is neither clamped to 0 nor
            // rejected.
            int set;
        };
        for (const IntCase& i : {IntCase{"renderingPath", "TovakEngine.RenderingPath", -1, 77},
                                 IntCase{"transparencySortMode", "TovakEngine.TransparencySortMode", 0, -3},
                                 IntCase{"depthTextureMode", "TovakEngine.DepthTextureMode", 0, 9},
                                 IntCase{"cullingMask", "int", -1, 0x10},
                                 IntCase{"clearFlags", "TovakEngine.CameraClearFlags", 1, 42}})
        {
            EXPECT_EQ(c.Get<int>(i.name), i.initial) << i.name;
            c.Set(i.name, i.type, i.set);
            EXPECT_EQ(c.Get<int>(i.name), i.set) << i.name;
        }
        struct BoolCase
        {
            const char* name;
            // Also decides what gets written: a property that starts true is set with byte 0, one
            // that starts false with byte 2.
            bool initial;
        };
        for (const BoolCase& b : {BoolCase{"orthographic", false}, BoolCase{"useOcclusionCulling", true},
                                  BoolCase{"layerCullSpherical", false}})
        {
            EXPECT_EQ(c.Bool(b.name), b.initial) << b.name;
            // Any non-zero byte is true.
            c.Set(b.name, "bool", static_cast<MonoBoolean>(b.initial ? 0 : 2));
            // For orthographic, false at first, byte 2 is written and true is expected. The camera
            // therefore stays orthographic for the rest of the test.
            EXPECT_EQ(c.Bool(b.name), !b.initial) << b.name;
        }
        EXPECT_TRUE(camera->GetOrthographic());

        // HDR reads false until a render found it usable.
        EXPECT_FALSE(c.Bool("hdr"));
        c.Set("hdr", "bool", MonoBoolean{1});
        EXPECT_TRUE(camera->GetHDR());
        EXPECT_FALSE(c.Bool("hdr"));

        const ColorRGBAf background = c.Get<ColorRGBAf>("backgroundColor");
        EXPECT_FLOAT_EQ(background.r, 49.0f / 255.0f);
        EXPECT_FLOAT_EQ(background.g, 77.0f / 255.0f);
        EXPECT_FLOAT_EQ(background.b, 121.0f / 255.0f);
        EXPECT_FLOAT_EQ(background.a, 5.0f / 255.0f);
        c.Set("backgroundColor", "TovakEngine.Color", ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(camera->GetBackgroundColor().b, 0.3f);
        EXPECT_EQ(c.Get<Vector3f>("velocity"), Vector3f(0.0f, 0.0f, 0.0f));

        // A wrong-class texture sends the camera to the screen.
        const Outcome target = c.Call("set_targetTexture(TovakEngine.RenderTexture)",
                                      {world.Wrap(camera->GetGameObject()->QueryComponent<Transform>())});
        EXPECT_FALSE(target.Raised()) << target.message;
        EXPECT_EQ(camera->GetTargetTexture(), nullptr);
        EXPECT_EQ(c.Call("get_targetTexture()").result, nullptr);
    });
}

// Covers the values a camera derives until a script overrides them. On the 1024 by 768 window, a
// rect of (0.5, 0, 0.5, 1) gives the pixel rect (512, 0, 512, 768). A rect that starts at -0.5 is
// stored as given, but its pixel rect is cut at the window edge: -512 to 512 becomes 0 to 512. In
// the other direction, the pixel rect (256, 0, 512, 384) is stored as 256/1024 = 0.25 and 512/1024
// = 384/768 = 0.5.
TEST(CameraBindings, RectsAspectAndImplicitMatrices)
{
    // A field of view of 20 degrees has a half angle of 10, so the derived matrix should hold 1 /
    // tan(10 degrees), about 5.67, at (1, 1). The scripted view matrix translates x by -4 and its
    // inverse by +4, which is what cameraToWorldMatrix must show. After the reset the transform
    // counts again and x becomes 9.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        Camera* camera = MakeCamera("Camera");
        const CameraCalls c{world, world.Wrap(camera)};

        c.Set("rect", "TovakEngine.Rect", Rectf(0.5f, 0.0f, 0.5f, 1.0f));
        EXPECT_EQ(c.Get<Rectf>("pixelRect"), Rectf(512.0f, 0.0f, 512.0f, 768.0f));
        EXPECT_EQ(c.Get<float>("pixelWidth"), 512.0f);
        EXPECT_EQ(c.Get<float>("pixelHeight"), 768.0f);
        EXPECT_FLOAT_EQ(c.Get<float>("aspect"), 512.0f / 768.0f);

        c.Set("rect", "TovakEngine.Rect", Rectf(-0.5f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(c.Get<Rectf>("rect"), Rectf(-0.5f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(c.Get<Rectf>("pixelRect"), Rectf(0.0f, 0.0f, 512.0f, 768.0f));

        c.Set("pixelRect", "TovakEngine.Rect", Rectf(256.0f, 0.0f, 512.0f, 384.0f));
        EXPECT_EQ(c.Get<Rectf>("rect"), Rectf(0.25f, 0.0f, 0.5f, 0.5f));
        EXPECT_FLOAT_EQ(c.Get<float>("aspect"), 512.0f / 384.0f);

        // An explicit aspect stays through rect changes until it is reset.
        c.Set("aspect", "single", 2.0f);
        c.Set("rect", "TovakEngine.Rect", Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(c.Get<float>("aspect"), 2.0f);
        ASSERT_FALSE(c.Call("ResetAspect()").Raised());
        EXPECT_FLOAT_EQ(c.Get<float>("aspect"), 1024.0f / 768.0f);
        c.Set("rect", "TovakEngine.Rect", Rectf(0.0f, 0.0f, 0.5f, 1.0f));
        EXPECT_FLOAT_EQ(c.Get<float>("aspect"), 512.0f / 768.0f);

        // A script's projection stays through field-of-view changes until it is reset.
        Matrix4x4f custom;
        custom.SetIdentity();
        custom.Get(0, 0) = 3.0f;
        c.Set("projectionMatrix", "TovakEngine.Matrix4x4", custom);
        c.Set("fieldOfView", "single", 20.0f);
        EXPECT_EQ(c.Get<Matrix4x4f>("projectionMatrix").Get(0, 0), 3.0f);
        ASSERT_FALSE(c.Call("ResetProjectionMatrix()").Raised());
        const Matrix4x4f derived = c.Get<Matrix4x4f>("projectionMatrix");
        EXPECT_NEAR(derived.Get(1, 1), 1.0f / std::tan(10.0f * 3.14159265f / 180.0f), 1e-3f);

        // cameraToWorld follows a script's world-to-camera matrix; moving the transform does not.
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(0, 3) = -4.0f;
        c.Set("worldToCameraMatrix", "TovakEngine.Matrix4x4", view);
        camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(9.0f, 9.0f, 9.0f));
        EXPECT_EQ(c.Get<Matrix4x4f>("worldToCameraMatrix").Get(0, 3), -4.0f);
        EXPECT_FLOAT_EQ(c.Get<Matrix4x4f>("cameraToWorldMatrix").Get(0, 3), 4.0f);
        ASSERT_FALSE(c.Call("ResetWorldToCameraMatrix()").Raised());
        EXPECT_FLOAT_EQ(c.Get<Matrix4x4f>("cameraToWorldMatrix").Get(0, 3), 9.0f);

        // With no window the pixel rect stores an empty rect.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 0.0f, 768.0f));
        c.Set("pixelRect", "TovakEngine.Rect", Rectf(10.0f, 10.0f, 100.0f, 100.0f));
        EXPECT_EQ(c.Get<Rectf>("rect"), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    });
}

// The setter checks in a fixed order: a null array, then the length, then the receiver. The null
// array raises with the text "(null)", a wrong length raises the engine's own exception, and only
// a valid array of 32 floats reaches the camera. The getter hands back a separate array with the
// same values, not the object that was stored.
TEST(CameraBindings, LayerCullDistancesCheckTheArrayBeforeTheCamera)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        Camera* camera = MakeCamera("Camera");
        const CameraCalls c{world, world.Wrap(camera)};
        auto floats = [](size_t count) {
            // The element class has to be System.Single, because the loop below writes raw
            // four-byte floats into the array.
            MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), count);
            // Adding 0.5 makes every element distinct and non-zero: element 0 is 0.5 and element
            // 31 is 31.5. A shifted copy would show, and so would a refused array that was stored
            // after all.
            for (size_t i = 0; i < count; ++i)
                mono_array_set(array, float, i, static_cast<float>(i) + 0.5f);
            return array;
        };
        const Outcome null = c.Call("set_layerCullDistances(single[])", {nullptr});
        EXPECT_EQ(null.raised, "System.NullReferenceException");
        EXPECT_EQ(null.message, "(null)");
        for (size_t wrong : {31u, 33u})
        {
            // 31 and 33 sit on either side of the required 32, so both a too short and a too long
            // array are covered.
            const Outcome refused = c.Call("set_layerCullDistances(single[])", {floats(wrong)});
            EXPECT_EQ(refused.raised, "TovakEngine.TovakException") << wrong;
            // The leading space belongs to the expected message.
            EXPECT_EQ(refused.message, " Array needs to contain exactly 32 floats for layerCullDistances.");
            // Still the default 0; a stored array would have put 0.5 here.
            EXPECT_EQ(camera->GetLayerCullDistances()[0], 0.0f);
        }
        // The length is checked before the receiver: a stranger still gets the array's complaint.
        const Outcome early = world.Call("TovakEngine.Camera:set_layerCullDistances(single[])",
                                         world.Wrap(camera->GetGameObject()), {floats(31)});
        EXPECT_EQ(early.raised, "TovakEngine.TovakException");

        MonoArray* given = floats(32);
        ASSERT_FALSE(c.Call("set_layerCullDistances(single[])", {given}).Raised());
        EXPECT_EQ(camera->GetLayerCullDistances()[31], 31.5f);
        const Outcome read = c.Call("get_layerCullDistances()");
        ASSERT_FALSE(read.Raised());
        ASSERT_NE(read.Array(), given);
        ASSERT_EQ(mono_array_length(read.Array()), 32u);
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(mono_array_get(read.Array(), float, i), static_cast<float>(i) + 0.5f);
    });
}

// Second becomes the main camera although First was created earlier; it also got tag 5 earlier,
// and the untagged camera is not picked. Disabling Second makes First the main camera. The rest
// uses the wrapper of a game object as receiver: members that need the camera raise, while
// IsFiltered, the screen size getters and a cube map call without a cube map still answer.
TEST(CameraBindings, StaticsAndUnresolvedCameras)
{
    // Order matters around the local objects. The ScreenManager and the RecordingGfxDevice live on
    // the stack, so the global pointers to them are cleared before they go out of scope. The
    // capabilities, the device and the shader language are set up before the Shader object is
    // created, and the shader is destroyed while the device is still installed.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        EXPECT_EQ(world.Call("TovakEngine.Camera:get_main()", nullptr).result, nullptr);
        EXPECT_EQ(world.Call("TovakEngine.Camera:get_mainFront()", nullptr).result, nullptr);
        Camera* first = MakeCamera("First");
        Camera* second = MakeCamera("Second");
        MakeCamera("Untagged");
        second->GetGameObject()->SetTag(5);
        first->GetGameObject()->SetTag(5);
        auto main = [&] { return ScriptingObjectToObject(world.Call("TovakEngine.Camera:get_main()", nullptr).result); };
        EXPECT_EQ(main(), second);
        second->SetEnabled(false);
        EXPECT_EQ(main(), first);
        EXPECT_EQ(ScriptingObjectToObject(world.Call("TovakEngine.Camera:get_mainFront()", nullptr).result), first);

        EXPECT_EQ(world.Call("TovakEngine.Camera:get_current()", nullptr).result, nullptr);
        GetRenderManager().SetCurrentCamera(first);
        EXPECT_EQ(ScriptingObjectToObject(world.Call("TovakEngine.Camera:get_current()", nullptr).result), first);
        const Outcome setup = world.Call("TovakEngine.Camera:SetupCurrent(TovakEngine.Camera)", nullptr, {nullptr});
        EXPECT_FALSE(setup.Raised()) << setup.message;
        EXPECT_EQ(world.Call("TovakEngine.Camera:get_current()", nullptr).result, nullptr);

        // A wrapper of another class resolves no camera.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        const CameraCalls stranger{world, world.Wrap(first->GetGameObject())};
        for (const char* member : {"get_depth()", "get_rect()", "get_pixelRect()", "get_layerCullDistances()",
                                   "ResetAspect()", "DoClear()", "Render()", "get_hdr()",
                                   "ResetReplacementShader()", "get_actualRenderingPath()"})
        {
            // None of these members takes an argument, so the unresolved receiver is what makes
            // them raise.
            const Outcome outcome = stranger.Call(member);
            EXPECT_EQ(outcome.raised, "System.NullReferenceException") << member;
            // The message is empty here, unlike the "(null)" text that a null layerCullDistances
            // array produces, so the two kinds of failure can be told apart.
            EXPECT_EQ(outcome.message, "") << member;
        }
        Vector3f point(1.0f, 2.0f, 3.0f);
        EXPECT_EQ(stranger.Call("WorldToScreenPoint(TovakEngine.Vector3)", {&point}).raised,
                  "System.NullReferenceException");
        EXPECT_EQ(stranger.Call("IsFiltered(TovakEngine.GameObject)", {nullptr}).Bool(), true);
        ScreenManager screen;
        screen.SetSize(480, 320);
        SetScreenManager(&screen);
        const Outcome width = stranger.Call("GetScreenWidth()");
        EXPECT_FALSE(width.Raised()) << width.message;
        EXPECT_EQ(width.result != nullptr ? *static_cast<float*>(mono_object_unbox(width.result)) : 0.0f, 480.0f);
        EXPECT_EQ(*static_cast<float*>(mono_object_unbox(stranger.Call("GetScreenHeight()").result)), 320.0f);
        SetScreenManager(nullptr);

        // The cube is checked first: no cube, no raise, even for a stranger.
        LogCapture log;
        int mask = 63;
        const Outcome cube =
            stranger.Call("RenderToCubemap(TovakEngine.Cubemap,int)", {nullptr, &mask});
        EXPECT_FALSE(cube.Raised()) << cube.message;
        EXPECT_FALSE(cube.Bool());
        const Outcome rt = stranger.Call("RenderToCubemap(TovakEngine.RenderTexture)", {nullptr});
        EXPECT_FALSE(rt.Raised()) << rt.message;
        EXPECT_EQ(log.Count("Cubemap must not be null"), 2u);

        // Shader replacement: a shader and its tag are stored; a missing shader and a null tag
        // store none and ""; a reset leaves none and "" whatever was set.
        const CameraCalls c{world, world.Wrap(first)};
        RecordingGfxDevice device;
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        ShaderLang::InitShaderLang();
        Object* shader = CreateObjectOfClass(Shader::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(shader, nullptr);
        ASSERT_FALSE(c.Call("SetReplacementShader(TovakEngine.Shader,string)",
                            {world.Wrap(shader), world.String("RenderType")})
                         .Raised());
        EXPECT_EQ(first->GetReplacementShaderInstanceID(), shader->GetInstanceID());
        EXPECT_EQ(first->GetReplacementTag(), "RenderType");
        ASSERT_FALSE(c.Call("ResetReplacementShader()").Raised());
        EXPECT_EQ(first->GetReplacementShaderInstanceID(), 0);
        EXPECT_EQ(first->GetReplacementTag(), "");
        ASSERT_FALSE(c.Call("SetReplacementShader(TovakEngine.Shader,string)", {nullptr, world.String("RenderType")})
                         .Raised());
        EXPECT_EQ(first->GetReplacementShaderInstanceID(), 0);
        EXPECT_EQ(first->GetReplacementTag(), "RenderType");
        ASSERT_FALSE(c.Call("SetReplacementShader(TovakEngine.Shader,string)", {world.Wrap(shader), nullptr}).Raised());
        EXPECT_EQ(first->GetReplacementTag(), "");
        ASSERT_FALSE(c.Call("ResetReplacementShader()").Raised());
        EXPECT_EQ(first->GetReplacementShaderInstanceID(), 0);
        EXPECT_EQ(first->GetReplacementTag(), "");
        DestroySingleObject(shader);
        SetGfxDevice(nullptr);
    });
}

// The stored path is a request, and the getter lowers it to what the capabilities allow. Requests
// 1 and 2 both give 1 when the shader level is 30 and vertex programs are present. If either
// condition is missing they give 0, as the rows (30, false) and (6, true) show. Request 3 with
// full capabilities stays 3, and 0 stays 0.
TEST(CameraBindings, ActualRenderingPathFollowsTheCapabilities)
{
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        Camera* camera = MakeCamera("Camera");
        const CameraCalls c{world, world.Wrap(camera)};
        struct Case
        {
            int shaderLevel;
            // Goes into hasVertexPrograms. It varies independently of the level so that neither
            // condition can stand in for the other.
            bool flag;
            // The requested path, which may differ from the one reported.
            int stored;
            int expected;
        };
        for (const Case& k : {Case{30, true, 1, 1}, Case{30, true, 2, 1}, Case{6, false, 1, 0}, Case{6, false, 2, 0},
                              Case{30, true, 3, 3}, Case{6, false, 0, 0}, Case{30, false, 1, 0}, Case{6, true, 2, 0}})
        {
            // The capabilities change while the camera already exists, so the getter has to work
            // from the current ones and not from values remembered at creation.
            GetGraphicsCaps().shaderLevel = k.shaderLevel;
            GetGraphicsCaps().hasVertexPrograms = k.flag;
            camera->SetRenderingPath(k.stored);
            EXPECT_EQ(c.Get<int>("actualRenderingPath"), k.expected) << k.shaderLevel << " " << k.stored;
        }
    });
}

// The camera starts at the origin looking along +z, so the world point (0, 0, 10) lands on the
// window's middle pixel (512, 384), and z carries the distance 10. Converting between screen and
// viewport scales x and y only: 512 / 1024 = 0.5, while z 7 passes through. The z of a screen
// point has no effect on its ray, so 0 and 50 give the same one.
TEST(CameraBindings, ConversionsOnAFullScreenCamera)
{
    // The order of the sections matters, as they share one camera: the viewport rect goes back to
    // full size and orthographic is switched off before the next section. The camera is moved to
    // (1, 2, 3) just before the degenerate cases, so that a fallback to its position differs from
    // a zero vector.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        Camera* camera = MakeCamera("Camera");
        const CameraCalls c{world, world.Wrap(camera)};

        EXPECT_TRUE(Near(c.Convert<Vector3f>("WorldToScreenPoint", Vector3f(0.0f, 0.0f, 10.0f)),
                         Vector3f(512.0f, 384.0f, 10.0f)));
        // Behind the camera still projects, with a negative distance.
        EXPECT_NEAR(c.Convert<Vector3f>("WorldToScreenPoint", Vector3f(0.0f, 0.0f, -10.0f)).z, -10.0f, 1e-4f);
        EXPECT_TRUE(Near(c.Convert<Vector3f>("ScreenToWorldPoint", Vector3f(512.0f, 384.0f, 10.0f)),
                         Vector3f(0.0f, 0.0f, 10.0f)));
        EXPECT_TRUE(Near(c.Convert<Vector3f>("ScreenToViewportPoint", Vector3f(512.0f, 384.0f, 7.0f)),
                         Vector3f(0.5f, 0.5f, 7.0f), 0.0f));
        EXPECT_EQ(c.Convert<Vector3f>("ViewportToScreenPoint", Vector3f(0.5f, 0.5f, 7.0f)),
                  Vector3f(512.0f, 384.0f, 7.0f));
        EXPECT_TRUE(Near(c.Convert<Vector3f>("WorldToViewportPoint", Vector3f(0.0f, 0.0f, 5.0f)),
                         Vector3f(0.5f, 0.5f, 5.0f)));
        EXPECT_TRUE(Near(c.Convert<Vector3f>("ViewportToWorldPoint", Vector3f(0.5f, 0.5f, 5.0f)),
                         Vector3f(0.0f, 0.0f, 5.0f)));
        // The camera plane cannot be projected.
        EXPECT_EQ(c.Convert<Vector3f>("WorldToScreenPoint", Vector3f(3.0f, 0.0f, 0.0f)), Vector3f(0.0f, 0.0f, 0.0f));

        const ManagedRay a = c.Convert<ManagedRay>("ScreenPointToRay", Vector3f(100.0f, 200.0f, 0.0f));
        const ManagedRay b = c.Convert<ManagedRay>("ScreenPointToRay", Vector3f(100.0f, 200.0f, 50.0f));
        EXPECT_EQ(a.origin, b.origin);
        EXPECT_EQ(a.direction, b.direction);
        EXPECT_NEAR(Magnitude(a.direction), 1.0f, 1e-5f);
        EXPECT_NEAR(a.origin.z, camera->GetNear(), 1e-4f);
        const ManagedRay centre = c.Convert<ManagedRay>("ViewportPointToRay", Vector3f(0.5f, 0.5f, 9.0f));
        EXPECT_TRUE(Near(centre.direction, Vector3f(0.0f, 0.0f, 1.0f), 1e-5f));

        // A half-width rect maps screen x 512 to viewport 0 and 1024 to 1.
        camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
        EXPECT_EQ(c.Convert<Vector3f>("ScreenToViewportPoint", Vector3f(512.0f, 0.0f, 0.0f)).x, 0.0f);
        EXPECT_EQ(c.Convert<Vector3f>("ScreenToViewportPoint", Vector3f(1024.0f, 0.0f, 0.0f)).x, 1.0f);
        camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));

        // Orthographic rays are parallel; world points move to the requested distance.
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        const ManagedRay o1 = c.Convert<ManagedRay>("ScreenPointToRay", Vector3f(0.0f, 0.0f, 0.0f));
        const ManagedRay o2 = c.Convert<ManagedRay>("ScreenPointToRay", Vector3f(900.0f, 700.0f, 0.0f));
        EXPECT_TRUE(Near(o1.direction, o2.direction, 1e-5f));
        EXPECT_NEAR(c.Convert<Vector3f>("ScreenToWorldPoint", Vector3f(900.0f, 700.0f, 12.0f)).z, 12.0f, 1e-3f);
        camera->SetOrthographic(false);

        // Degenerate cameras fail cleanly: an empty screen and singular projections.
        const Vector3f position(1.0f, 2.0f, 3.0f);
        camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(position);
        struct Degenerate
        {
            // Names the row in failure messages, since the loop runs the same checks for each one.
            const char* what;
            // An empty or zero-height window leaves no area to map screen points onto, and a zero
            // height would also be the divisor of the aspect.
            Rectf window;
            float nearClip;
            // With near and far both 5 the depth range is zero, and a perspective matrix divides
            // by that range.
            float farClip;
            // At 0 degrees the tangent of the half angle is 0, so the projection scale 1 / tan has
            // no finite value.
            float fov;
        };
        for (const Degenerate& d : {Degenerate{"empty screen", Rectf(0.0f, 0.0f, 0.0f, 0.0f), 0.3f, 1000.0f, 60.0f},
                                    Degenerate{"zero height", Rectf(0.0f, 0.0f, 1024.0f, 0.0f), 0.3f, 1000.0f, 60.0f},
                                    Degenerate{"near equals far", Rectf(0.0f, 0.0f, 1024.0f, 768.0f), 5.0f, 5.0f, 60.0f},
                                    Degenerate{"zero fov", Rectf(0.0f, 0.0f, 1024.0f, 768.0f), 0.3f, 1000.0f, 0.0f}})
        {
            // The window and the three lens values are set again in each row, so nothing
            // degenerate carries over from the row before.
            GetRenderManager().SetWindowRect(d.window);
            camera->SetNear(d.nearClip);
            camera->SetFar(d.farClip);
            camera->SetFov(d.fov);
            const Vector3f world = c.Convert<Vector3f>("ScreenToWorldPoint", Vector3f(10.0f, 10.0f, 10.0f));
            // The zero vector is the failure result. It cannot be confused with the camera's own
            // position, which is (1, 2, 3) here.
            EXPECT_EQ(world, Vector3f(0.0f, 0.0f, 0.0f)) << d.what;
            const Vector3f viewport = c.Convert<Vector3f>("ViewportToWorldPoint", Vector3f(0.5f, 0.5f, 10.0f));
            EXPECT_EQ(viewport, Vector3f(0.0f, 0.0f, 0.0f)) << d.what;
            const ManagedRay ray = c.Convert<ManagedRay>("ScreenPointToRay", Vector3f(10.0f, 10.0f, 0.0f));
            // A ray that cannot be computed falls back to one from the camera's position, not from
            // the near plane as in the normal case.
            EXPECT_EQ(ray.origin, position) << d.what;
            // The camera is not rotated, so its forward axis is +z and the fallback direction
            // still has length 1.
            EXPECT_EQ(ray.direction, Vector3f(0.0f, 0.0f, 1.0f)) << d.what;
            // The forward projection has no fixed expected value in these cases; it just must not
            // produce NaN or infinity.
            EXPECT_TRUE(Finite(c.Convert<Vector3f>("WorldToScreenPoint", Vector3f(0.0f, 0.0f, 20.0f)))) << d.what;
        }
    });
}
} // namespace
