/*
 * Drives the managed RenderTexture and Cubemap members from C++ and checks their results, logged
 * texts and raised exceptions. A recording device hands out surface records, a world type prepares
 * capabilities, player settings and colour space on top of it, and its helpers turn each managed
 * call into an outcome that the tests read. The behavioural tests run in fresh processes, because
 * capabilities, managers, the bound target and the temporary pool are process-wide state. The
 * cubemap test uses the plain texture world. Within a test the order of steps matters: later
 * checks rely on textures, log counts and switches left by earlier ones.
 */
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/RenderTextureBindings.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/TextureBindingsTestSupport.h"

namespace
{
using namespace TextureTest;

// Render surfaces that exist: one fresh record per creation, and the bound target remembered.
class SurfaceDevice : public RecordingGfxDevice
{
public:
    // A colour surface is handed out for each call, whatever the size or format. The address of
    // its record is the handle, so two textures never share one, and a test can compare a managed
    // buffer pointer with the native handle.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 std::uint32_t flags) override
    {
        // The base call is made for its record, which CountSlot later reads; the handle it returns
        // is dropped in favour of the record below.
        RecordingGfxDevice::CreateRenderColorSurface(texture, width, height, format, flags);
        return &m_Surfaces.emplace_back();
    }
    // Works like the colour version, except that depth format 0 means no depth buffer and yields a
    // null handle.
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat) override
    {
        RecordingGfxDevice::CreateRenderDepthSurface(texture, width, height, depthFormat);
        // The creation is recorded before this choice, so a request with format 0 still counts as
        // a call although no surface comes of it.
        return depthFormat == 0 ? nullptr : &m_Surfaces.emplace_back();
    }

private:
    // Growing a deque at its end leaves references to its elements valid, so handles given out
    // earlier stay good; a vector would move its records when it grows. Nothing is removed here,
    // so records live as long as the device.
    std::deque<RenderSurfaceBase> m_Surfaces;
};

// A scripting world whose device renders to textures, with player settings asking for a colour
// space; the active one is set as graphics start-up sets it.
struct SurfaceRenderWorld : WorldOf<SurfaceDevice>
{
    // Points at the settings object that the constructor makes and registers; UseColorSpace
    // dereferences it, so it must be set before the first call there.
    PlayerSettings* settings = nullptr;

    // Sets up what the bindings ask of the device and project before a test makes its first
    // texture. The tests check Ready() afterwards, since a constructor cannot hold a fatal
    // assertion.
    SurfaceRenderWorld()
    {
        // This is a reference to the one shared capability record, so the writes stay in force
        // after the constructor. Tests later flip single flags in the same record to play a weaker
        // device.
        GfxCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 2048;
        // Two of the sizes used below, 100 x 64 and 480 x 320, are not powers of two.
        caps.hasNPOTRenderTextures = true;
        // With this flag off, colour space 1 is reported to scripts as 0, and the linear cases of
        // the read-write test could not be told from the gamma ones.
        caps.hasLinearColorSpace = true;
        caps.supportsRenderTextureFormat[0] = true;
        caps.supportsRenderTextureFormat[2] = true;
        settings = NewTestObject<PlayerSettings>();
        SetManagerInContext(kPlayerSettings, settings);
        // Starts from space 0, so a test that says nothing about colour space gets gamma. It comes
        // last because it needs the settings object.
        UseColorSpace(0);
    }
    // The wanted space is kept in the player settings and the active one apart from them. Both are
    // written together, so that code reading either one sees the same space.
    void UseColorSpace(int space)
    {
        settings->SetDesiredColorSpace(space);
        SetActiveColorSpace(space);
    }
    // The signature string selects the constructor overload, and its parameter types must match
    // the argument list in number and order. Enums are passed as plain ints by address; the
    // addresses of the by-value parameters are good until the call returns.
    MonoObject* NewRenderTexture(int width, int height, int depth, int format, int readWrite)
    {
        return New("RenderTexture", "int,int,int,TovakEngine.RenderTextureFormat,TovakEngine.RenderTextureReadWrite",
                   {&width, &height, &depth, &format, &readWrite});
    }
    // Uses the shortest overload, which leaves format and read-write mode to the managed side; the
    // construction test reads back what they become.
    MonoObject* NewRenderTexture(int width, int height, int depth)
    {
        return New("RenderTexture", "int,int,int", {&width, &height, &depth});
    }
    // Static members take a null self. The outcome holds either the result or the name of the
    // raised exception, so callers can check refusals that must not raise as well as those that
    // must.
    Outcome RT(MonoObject* self, const std::string& member, std::vector<void*> arguments = {})
    {
        return Call("RenderTexture", self, member, std::move(arguments));
    }
    bool IsCreated(MonoObject* self) { return RT(self, "IsCreated()").Bool(); }
    // Null is a valid answer here, as with (-1, -1) and no current camera, so the caller decides
    // whether to assert on it.
    MonoObject* GetTemporary(int width, int height)
    {
        return RT(nullptr, "GetTemporary(int,int)", {&width, &height}).result;
    }
    MonoObject* Active() { return RT(nullptr, "get_active()").result; }

    // The fields of a boxed RenderBuffer.
    std::pair<MonoObject*, void*> Buffer(const Outcome& outcome)
    {
        // A fatal assertion would need a function returning void, so this is a soft check and the
        // null result is dealt with separately.
        EXPECT_FALSE(outcome.Raised()) << outcome.raised;
        MonoClass* klass = EngineClass("RenderBuffer");
        MonoObject* owner = nullptr;
        void* pointer = nullptr;
        // There is no boxed struct to read fields from, so two nulls are returned.
        if (outcome.result == nullptr)
            return {nullptr, nullptr};
        // mono_field_get_value copies the field into the given address: the owner arrives as an
        // object reference and the buffer as a raw native pointer. Both locals start as null.
        mono_field_get_value(outcome.result, mono_class_get_field_from_name(klass, "m_RenderTexture"), &owner);
        mono_field_get_value(outcome.result, mono_class_get_field_from_name(klass, "m_BufferPtr"), &pointer);
        return {owner, pointer};
    }
};

// Compares the native table with the extern methods the managed class declares, so a binding
// missing on one side or spelled differently shows up here before a script calls it.
TEST(RenderTextureBindings, TablesMatchTheirExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetRenderTextureInternalCalls()), ExternMembersOf({"RenderTexture"}));
    // The count is fixed separately: an extern added to or dropped from both sides at once would
    // keep the names equal but change this number.
    EXPECT_EQ(GetRenderTextureInternalCalls().size(), 31u);
}

// Follows one texture through its life: sized but without surfaces, created, refusing changes,
// released, and open to changes again. A second one, never created, shows that asking for its
// colour buffer makes its surfaces, and once destroyed shows which members answer without a live
// native object and which raise NullReferenceException.
TEST(RenderTextureBindings, ConstructionSizesDepthsAndSurfaces)
{
    EXPECT_IN_FRESH_PROCESS({
        SurfaceRenderWorld w;
        ASSERT_TRUE(w.Ready());
        LogCapture log;

        // (256, 128, 24): the device's default format, 24 bits, a power of two, no surfaces yet.
        MonoObject* rt = w.NewRenderTexture(256, 128, 24);
        RenderTexture* native = Native<RenderTexture>(rt);
        ASSERT_NE(native, nullptr);
        EXPECT_TRUE(native->GetSurfaceHint());
        EXPECT_EQ(w.RT(rt, "get_width()").Int(), 256);
        EXPECT_EQ(w.RT(rt, "get_height()").Int(), 128);
        EXPECT_EQ(w.RT(rt, "get_depth()").Int(), 24);
        EXPECT_EQ(w.RT(rt, "get_format()").Int(), w.device.ResolveDefaultRenderTextureFormat());
        EXPECT_TRUE(w.RT(rt, "get_isPowerOfTwo()").Bool());
        EXPECT_FALSE(w.IsCreated(rt));
        EXPECT_EQ(w.device.CountSlot(GfxSlot::CreateRenderColorSurface), 0);

        // Depth bits round to the formats.
        struct Depth
        {
            // From 1 to 16 bits reads back as 16 and more than 16 as 24, which is also the
            // ceiling: 17 goes up to 24 and 32 comes down to it. Zero and negative values mean no
            // depth buffer.
            int set, read;
        };
        for (const Depth& d : {Depth{8, 16}, Depth{16, 16}, Depth{17, 24}, Depth{-5, 0}, Depth{0, 0}, Depth{32, 24}})
        {
            // The table row is const and the argument list takes plain void pointers, so the value
            // is copied into a local first.
            int bits = d.set;
            // All rows act on the same texture, and the last one leaves it at 24 bits for the
            // Create step that follows.
            w.RT(rt, "set_depth(int)", {&bits});
            EXPECT_EQ(w.RT(rt, "get_depth()").Int(), d.read) << d.set;
        }

        // isPowerOfTwo follows the size: assigning changes nothing.
        MonoObject* odd = w.NewRenderTexture(100, 64, 0);
        MonoBoolean yes = 1, no = 0;
        w.RT(odd, "set_isPowerOfTwo(bool)", {&yes});
        EXPECT_FALSE(w.RT(odd, "get_isPowerOfTwo()").Bool());

        // Setters work before Create and are refused with their texts while surfaces exist.
        EXPECT_TRUE(w.RT(rt, "Create()").Bool());
        EXPECT_TRUE(w.IsCreated(rt));
        int size = 512, format = 2;
        struct Refused
        {
            // The value is an untyped pointer because the setters take an int, an enum or a bool;
            // each row must point at a variable of the type its setter expects.
            const char* setter;
            void* value;
            const char* text;
        };
        for (const Refused& r :
             {Refused{"set_width(int)", &size, "Resizing of render texture that is loaded not supported!"},
              Refused{"set_height(int)", &size, "Resizing of render texture that is loaded not supported!"},
              Refused{"set_depth(int)", &size, "Setting depth of render texture that is loaded not supported!"},
              Refused{"set_format(TovakEngine.RenderTextureFormat)", &format,
                      "Changing format of render texture that is loaded not supported!"},
              Refused{"set_isCubemap(bool)", &yes,
                      "Setting cubemap mode of render texture that is loaded not supported!"}})
        {
            // Width and height share one text, so the count is taken before each call and must
            // grow by exactly one. A fixed total would depend on the order of the rows.
            const size_t before = log.Count(r.text);
            // A refusal is a log entry and not an exception: the script carries on and the old
            // value stays, as the size checks after the loop show.
            EXPECT_FALSE(w.RT(rt, r.setter, {r.value}).Raised()) << r.setter;
            EXPECT_EQ(log.Count(r.text), before + 1) << r.setter;
        }
        EXPECT_EQ(w.RT(rt, "get_width()").Int(), 256);
        EXPECT_EQ(w.RT(rt, "get_height()").Int(), 128);
        EXPECT_FALSE(w.RT(rt, "get_isCubemap()").Bool());
        w.RT(rt, "Release()");
        EXPECT_FALSE(w.IsCreated(rt));
        w.RT(rt, "set_width(int)", {&size});
        EXPECT_EQ(w.RT(rt, "get_width()").Int(), 512);
        w.RT(rt, "set_useMipMap(bool)", {&no});
        EXPECT_FALSE(w.RT(rt, "get_useMipMap()").Bool());
        EXPECT_FALSE(w.RT(rt, "DiscardContents()").Raised());

        // The colour buffer of a texture never created creates it.
        MonoObject* lazy = w.NewRenderTexture(32, 32, 16);
        const auto [owner, pointer] = w.Buffer(w.RT(lazy, "get_colorBuffer()"));
        EXPECT_EQ(owner, lazy);
        EXPECT_NE(pointer, nullptr);
        EXPECT_EQ(pointer, Native<RenderTexture>(lazy)->GetColorSurfaceHandle());
        EXPECT_TRUE(w.IsCreated(lazy));
        const auto depth = w.Buffer(w.RT(lazy, "get_depthBuffer()"));
        EXPECT_EQ(depth.second, Native<RenderTexture>(lazy)->GetDepthSurfaceHandle());

        // A destroyed one: (null, null) without an exception; other members raise.
        DestroySingleObject(Native<RenderTexture>(lazy));
        const auto dead = w.Buffer(w.RT(lazy, "get_colorBuffer()"));
        EXPECT_EQ(dead.first, nullptr);
        EXPECT_EQ(dead.second, nullptr);
        EXPECT_EQ(w.RT(lazy, "IsCreated()").raised, "System.NullReferenceException");
        EXPECT_EQ(w.RT(lazy, "get_width()").raised, "System.NullReferenceException");

        // No half-texel offset on these devices: (0, 0), even for a dead texture.
        const Vec2 offset = TextureTest::World::Unbox<Vec2>(w.RT(lazy, "GetTexelOffset()"));
        EXPECT_EQ(offset.x, 0.0f);
        EXPECT_EQ(offset.y, 0.0f);
        Color4 border{1, 0, 0, 1};
        EXPECT_FALSE(w.RT(rt, "SetBorderColor(TovakEngine.Color)", {&border}).Raised());
    });
}

// Walks through combinations of colour space, read-write mode and format. In space 0 no mode gives
// sRGB. In space 1 modes 0 and 2 give it for format 7 while mode 1 does not, and format 9 stays
// without it under both modes tried.
TEST(RenderTextureBindings, ReadWriteFollowsTheColorSpace)
{
    EXPECT_IN_FRESH_PROCESS({
        SurfaceRenderWorld w;
        ASSERT_TRUE(w.Ready());
        struct Case
        {
            int colorSpace, readWrite, format;
            // The expected flag: row {1, 0, 7} expects true, while {0, 0, 7} differs only in its
            // colour space and expects false.
            bool sRGB;
        };
        for (const Case& c : {Case{0, 0, 7, false}, Case{0, 1, 7, false}, Case{0, 2, 7, false},
                              Case{1, 0, 7, true}, Case{1, 1, 7, false}, Case{1, 2, 7, true},
                              Case{1, 0, 9, false}, Case{1, 2, 9, false}, Case{0, 2, 9, false}})
        {
            // Set before the texture is made, so that construction already sees this row's space.
            w.UseColorSpace(c.colorSpace);
            // Confirms that scripts see the space just set; otherwise a wrong sRGB flag below
            // could come from the setup and not from the texture.
            EXPECT_EQ(w.Call("QualitySettings", nullptr, "get_activeColorSpace()").Int(), c.colorSpace);
            // Each row gets a new texture, so no flag or format carries over from the row before.
            MonoObject* rt = w.NewRenderTexture(16, 16, 0, c.format, c.readWrite);
            EXPECT_EQ(w.RT(rt, "get_sRGB()").Bool(), c.sRGB)
                << "space " << c.colorSpace << " readWrite " << c.readWrite << " format " << c.format;
            // Format 9 is kept as given (only 7 resolves at once), and is never sRGB.
            if (c.format == 9)
            {
                EXPECT_EQ(w.RT(rt, "get_format()").Int(), 9);
            }
        }
        // A device without linear rendering validates the request down to gamma.
        w.UseColorSpace(1);
        GetGraphicsCaps().hasLinearColorSpace = false;
        EXPECT_EQ(w.Call("QualitySettings", nullptr, "get_activeColorSpace()").Int(), 0);
    });
}

// The pool part shows reuse by identity: with the second 64 x 64 texture still taken, the next
// request can only return the released first one. The enabled part shows that scripts see the
// switch combined with the device capability, so either one alone can turn render textures off.
// Turning the switch off also unbinds the active target and releases surfaces, including those of
// a texture that was not bound.
TEST(RenderTextureBindings, PoolActiveTargetAndTheSwitch)
{
    // One log capture covers the whole run, so the count of 1 for the failed release also proves
    // that releasing null and releasing a pooled texture logged nothing. The 24 in depth serves as
    // width and height too, giving a 24 x 24 texture with 24 depth bits. The current camera is
    // cleared before it is destroyed, so the render manager is not left pointing at it.
    EXPECT_IN_FRESH_PROCESS({
        SurfaceRenderWorld w;
        ASSERT_TRUE(w.Ready());
        LogCapture log;

        // Two takes give two textures; a released one comes back.
        MonoObject* first = w.GetTemporary(64, 64);
        MonoObject* second = w.GetTemporary(64, 64);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(Native<RenderTexture>(first), Native<RenderTexture>(second));
        EXPECT_TRUE(Native<RenderTexture>(first)->GetSurfaceHint());
        EXPECT_FALSE(w.RT(nullptr, "ReleaseTemporary(TovakEngine.RenderTexture)", {first}).Raised());
        EXPECT_EQ(Native<RenderTexture>(w.GetTemporary(64, 64)), Native<RenderTexture>(first));
        // Null passes none; a constructed texture was never the pool's.
        EXPECT_FALSE(w.RT(nullptr, "ReleaseTemporary(TovakEngine.RenderTexture)", {nullptr}).Raised());
        MonoObject* own = w.NewRenderTexture(8, 8, 0);
        EXPECT_FALSE(w.RT(nullptr, "ReleaseTemporary(TovakEngine.RenderTexture)", {own}).Raised());
        EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);
        int depth = 24, format = 7, readWrite = 0;
        int minusOne = -1;
        MonoObject* deep = w.RT(nullptr, "GetTemporary(int,int,int,TovakEngine.RenderTextureFormat)",
                                {&depth, &depth, &depth, &format})
                               .result;
        ASSERT_NE(deep, nullptr);
        EXPECT_EQ(Native<RenderTexture>(deep)->GetDepthFormat(), 2);

        // (-1, -1): none without a current camera, the camera's pixel size with one.
        EXPECT_EQ(w.GetTemporary(-1, -1), nullptr);
        Camera* camera = NewTestObject<Camera>();
        camera->ResetDefaults();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
        GetRenderManager().SetCurrentCamera(camera);
        MonoObject* sized = w.RT(nullptr, "GetTemporary(int,int,int,TovakEngine.RenderTextureFormat,"
                                          "TovakEngine.RenderTextureReadWrite)",
                                 {&minusOne, &minusOne, &depth, &format, &readWrite})
                                .result;
        ASSERT_NE(sized, nullptr);
        EXPECT_EQ(Native<RenderTexture>(sized)->GetWidth(), 480);
        EXPECT_EQ(Native<RenderTexture>(sized)->GetHeight(), 320);
        GetRenderManager().SetCurrentCamera(nullptr);

        // active: set creates on demand; null is the back buffer.
        EXPECT_EQ(w.Active(), nullptr);
        EXPECT_FALSE(w.RT(nullptr, "set_active(TovakEngine.RenderTexture)", {own}).Raised());
        EXPECT_EQ(w.Active(), own);
        EXPECT_TRUE(w.IsCreated(own));
        w.RT(nullptr, "set_active(TovakEngine.RenderTexture)", {nullptr});
        EXPECT_EQ(w.Active(), nullptr);
        w.RT(nullptr, "set_active(TovakEngine.RenderTexture)", {own});

        // enabled false: the back buffer, every surface released.
        MonoObject* made = w.NewRenderTexture(16, 16, 0);
        w.RT(made, "Create()");
        EXPECT_TRUE(w.RT(nullptr, "get_enabled()").Bool());
        MonoBoolean off = 0, on = 1;
        w.RT(nullptr, "set_enabled(bool)", {&off});
        EXPECT_FALSE(w.RT(nullptr, "get_enabled()").Bool());
        EXPECT_EQ(w.Active(), nullptr);
        EXPECT_FALSE(w.IsCreated(own));
        EXPECT_FALSE(w.IsCreated(made));
        EXPECT_FALSE(w.RT(made, "Create()").Bool());
        w.RT(nullptr, "set_enabled(bool)", {&on});
        EXPECT_TRUE(w.RT(made, "Create()").Bool());
        // Without device support the switch alone does not enable them.
        GetGraphicsCaps().hasRenderToTexture = false;
        EXPECT_FALSE(w.RT(nullptr, "get_enabled()").Bool());
        GetGraphicsCaps().hasRenderToTexture = true;

        // A global texture property by name; null is identifier -1 and raises nothing.
        MonoString* name = mono_string_new(mono_domain_get(), "_GrabTexture");
        EXPECT_FALSE(w.RT(made, "SetGlobalShaderProperty(string)", {name}).Raised());
        EXPECT_FALSE(w.RT(made, "SetGlobalShaderProperty(string)", {nullptr}).Raised());
        GetRenderBufferManager().Cleanup();
        DestroySingleObject(camera);
    });
}

// Pixel counts follow the mip level: a 64 x 64 face at level 1 is 32 x 32 = 1024 pixels, and at
// level 6 it is 1 x 1. Bad levels, faces and arrays are logged without an exception; only
// construction with bad parameters raises. Width and height are called on Texture, the other
// members on Cubemap.
TEST(CubemapBindings, FacesLevelsAndRefusals)
{
    EXPECT_IN_FRESH_PROCESS({
        TextureTest::World w;
        ASSERT_TRUE(w.Ready());
        LogCapture log;
        auto newCube = [&](int size, int format, bool mipmap, Outcome* outcome = nullptr) {
            // A managed bool is read through a MonoBoolean, so the C++ bool is converted before
            // its address is passed.
            MonoBoolean mips = mipmap ? 1 : 0;
            // Callers that expect success leave outcome null; the refusal rows pass one to read
            // the exception's name and message.
            return w.New("Cubemap", "int,TovakEngine.TextureFormat,bool", {&size, &format, &mips}, outcome);
        };
        auto cube = [&](MonoObject* self, const std::string& member, std::vector<void*> arguments = {}) {
            return w.Call("Cubemap", self, member, std::move(arguments));
        };

        // 64, ARGB32, mips: 64 x 64 faces; level 1 has 1024 pixels, level 6 one.
        MonoObject* c = newCube(64, 5, true);
        ASSERT_NE(Native<Cubemap>(c), nullptr);
        EXPECT_EQ(w.Call("Texture", c, "get_width()").Int(), 64);
        EXPECT_EQ(w.Call("Texture", c, "get_height()").Int(), 64);
        EXPECT_EQ(cube(c, "get_format()").Int(), 5);
        int face = 2, level = 1;
        EXPECT_EQ(mono_array_length(cube(c, "GetPixels(TovakEngine.CubemapFace,int)", {&face, &level}).Array()), 1024u);
        face = 0;
        level = 6;
        EXPECT_EQ(mono_array_length(cube(c, "GetPixels(TovakEngine.CubemapFace,int)", {&face, &level}).Array()), 1u);
        // Levels past a shift of 31 and below 0 are the 1 x 1 size; 32 is past the chain.
        for (int odd : {32, 40, -1, INT_MIN})
        {
            // In C++ a shift by a negative count, or by 32 and more on a 32-bit int, is undefined,
            // so these sizes cannot come from shifting 64 directly; 1 x 1 is the fixed answer.
            level = odd;
            const Outcome outcome = cube(c, "GetPixels(TovakEngine.CubemapFace,int)", {&face, &level});
            // Fatal, because the next line reads the result as an array, which exists only if the
            // call did not raise.
            ASSERT_FALSE(outcome.Raised()) << odd;
            EXPECT_EQ(mono_array_length(outcome.Array()), 1u) << odd;
        }

        // A pixel set on face 3 reads back there only.
        const Color4 before = w.CubePixel(c, 4, 0, 0);
        Color4 red{1, 0, 0, 1};
        int x = 0, y = 0;
        face = 3;
        EXPECT_FALSE(cube(c, "SetPixel(TovakEngine.CubemapFace,int,int,TovakEngine.Color)", {&face, &x, &y, &red})
                         .Raised());
        EXPECT_FALSE(cube(c, "Apply()").Raised());
        EXPECT_EQ(w.CubePixel(c, 3, 0, 0), red);
        EXPECT_EQ(w.CubePixel(c, 4, 0, 0), before);

        // Faces outside 0..5: the undefined-image text with 5 (GetPixel white) or our face text.
        EXPECT_EQ(w.CubePixel(c, 6, 0, 0), (Color4{1, 1, 1, 1}));
        EXPECT_EQ(log.Count("GetPixel called on an undefined image (valid values are 0 - 5"), 1u);
        MonoArray* colors = w.NewArray<Color4>("Color", std::vector<Color4>(64 * 64, red));
        level = 0;
        for (int bad : {6, -1})
        {
            // The level is 0 again by now, so the face is the only bad argument in both calls of
            // this round.
            face = bad;
            // The face number is part of the text, so the messages for 6 and -1 are counted apart.
            const std::string text =
                "Cubemap face " + std::to_string(bad) + " is out of range (valid values are 0 - 5).";
            const std::vector<Color4> read = TextureTest::World::Elements<Color4>(
                cube(c, "GetPixels(TovakEngine.CubemapFace,int)", {&face, &level}).Array());
            // The array is still sized for the level, 64 x 64 = 4096, although the face was
            // refused and nothing was copied into it.
            EXPECT_EQ(read.size(), 4096u);
            // Bulk reads leave transparent black for a bad face, where the single-pixel read above
            // gives opaque white.
            EXPECT_EQ(read[0], (Color4{0, 0, 0, 0}));
            cube(c, "SetPixels(TovakEngine.Color[],TovakEngine.CubemapFace,int)", {colors, &face, &level});
            // One message comes from GetPixels and one from SetPixels, so both check the face for
            // themselves.
            EXPECT_EQ(log.Count(text), 2u) << bad;
        }
        // A mip level below 0 writes the 1 x 1 size and is refused by the level check.
        face = 1;
        level = -1;
        const size_t invalid = log.Count("Invalid mip level");
        cube(c, "SetPixels(TovakEngine.Color[],TovakEngine.CubemapFace,int)", {colors, &face, &level});
        EXPECT_EQ(log.Count("Invalid mip level"), invalid + 1);

        // A short array writes nothing.
        MonoObject* small = newCube(16, 5, false);
        MonoArray* hundred = w.NewArray<Color4>("Color", std::vector<Color4>(100, red));
        face = 0;
        level = 0;
        cube(small, "SetPixels(TovakEngine.Color[],TovakEngine.CubemapFace,int)", {hundred, &face, &level});
        EXPECT_EQ(log.Count("Array size must be at least width*height"), 1u);
        EXPECT_NE(w.CubePixel(small, 0, 0, 0), red);

        // No readable check: an unreadable cube map with pixels still takes SetPixel.
        Native<Cubemap>(small)->SetIsReadable(false);
        EXPECT_FALSE(cube(small, "SetPixel(TovakEngine.CubemapFace,int,int,TovakEngine.Color)", {&face, &x, &y, &red})
                         .Raised());
        EXPECT_EQ(w.CubePixel(small, 0, 0, 0), red);

        // Without pixels: the pixel routines' texts in the log, white, and still no exception.
        Native<Cubemap>(small)->DeleteGfxTexture();
        EXPECT_EQ(w.CubePixel(small, 0, 0, 0), (Color4{1, 1, 1, 1}));
        EXPECT_EQ(log.Count(std::string("Texture '") + Native<Cubemap>(small)->GetName() +
                            "' is not readable, the texture memory can not be accessed from scripts. You can make the "
                            "texture readable in the Texture Import Settings."),
                  1u);
        Native<Cubemap>(small)->SetIsReadable(true);
        const Outcome empty = cube(small, "GetPixels(TovakEngine.CubemapFace,int)", {&face, &level});
        EXPECT_FALSE(empty.Raised());
        EXPECT_EQ(TextureTest::World::Elements<Color4>(empty.Array()), std::vector<Color4>(256, Color4{0, 0, 0, 0}));
        EXPECT_EQ(log.Count(std::string("Texture '") + Native<Cubemap>(small)->GetName() + "' has no data"), 1u);

        // Sizes: 48 is no power of two, 0 is; out of range and bad formats raise too.
        struct Refusal
        {
            // Each row breaks one rule only: 48 is 32 + 16 and so no power of two, 16384 is a
            // power of two but too large, and 16 is a good size with a bad format. The text
            // therefore tells which check refused.
            int size, format;
            const char* text;
        };
        for (const Refusal& r : {Refusal{48, 5, "Texture has non-power of two size"},
                                 Refusal{16384, 5, "Texture has out of range widht / height"},
                                 Refusal{16, 25, "TextureFormat is invalid!"}})
        {
            Outcome outcome;
            MonoObject* refused = newCube(r.size, r.format, false, &outcome);
            // The three causes share one exception and one message; the particular reason is found
            // only in the log.
            EXPECT_EQ(outcome.raised, "TovakEngine.TovakException") << r.size;
            EXPECT_EQ(outcome.message, "Failed to create texture because of invalid parameters.");
            EXPECT_EQ(log.Count(r.text), 1u) << r.text;
            // The managed object exists even though its constructor raised, but no native cube map
            // is attached to it.
            EXPECT_EQ(Native<Cubemap>(refused), nullptr);
        }
        Outcome made;
        MonoObject* zero = newCube(0, 5, false, &made);
        EXPECT_FALSE(made.Raised()) << made.message;
        EXPECT_NE(Native<Cubemap>(zero), nullptr);
    });
}
} // namespace
