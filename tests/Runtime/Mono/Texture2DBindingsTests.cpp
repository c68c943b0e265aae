/*
 * Checks the script-facing texture members by calling them through Mono and comparing what the
 * managed caller sees with what the native side did. Apart from the table comparison, each test
 * runs its body in a fresh process, because it changes state shared by the whole process, such as
 * texture limits, allocator peaks or the screen permission. Inside, a World creates managed
 * wrappers, Tex and Call invoke members on them, and an Outcome carries the result or the raised
 * exception. Native(wrapper), the captured log and the recorded device calls then show the effect.
 * Value arguments are passed by address and managed arrays directly, so the locals behind them
 * must outlive the call.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Export/ScreenReadPermission.h"
#include "Runtime/ExportGenerated/TextureBindings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "TestSupport/FreshProcess.h"
#include "bench/CountingMalloc.h"
#include "TestSupport/ImageCodecFixtures.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/TextureBindingsTestSupport.h"

namespace
{
using namespace TextureTest;

// The single %s takes the texture's name. The finished text is compared with the exception message
// for equality, so the wording and punctuation here have to stay identical to what the bindings
// raise.
const char kNotReadable[] = "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.";

// Builds the full message expected for one texture. snprintf stops at 511 characters plus the
// terminator, so a very long name would be cut and no longer equal the raised message; the short
// name used below fits easily.
std::string NotReadable(const char* name)
{
    char text[512];
    std::snprintf(text, sizeof(text), kNotReadable, name);
    return text;
}

// Callers clear the recording just before the step they measure. The count then keeps growing
// until the next clear, so two checks in a row without one see the sum of both steps.
int CountSlot(const RecordingGfxDevice& device, int slot)
{
    return device.CountSlot(slot);
}

// Compares the names registered natively with the extern members declared by the managed class, so
// a member added, removed or renamed on only one side fails here.
TEST(Texture2DBindings, TablesMatchTheirExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetTextureInternalCalls()), ExternMembersOf({"Texture"}));
    // The fixed number catches what the name comparison cannot: a member dropped from both sides
    // at once, or two lists that are both empty, would still compare equal. Adding or removing an
    // extern therefore means updating the number too.
    EXPECT_EQ(GetTextureInternalCalls().size(), 16u);
    EXPECT_EQ(RegisteredInternalCallNames(GetTexture2DInternalCalls()), ExternMembersOf({"Texture2D"}));
    EXPECT_EQ(GetTexture2DInternalCalls().size(), 18u);
    EXPECT_EQ(RegisteredInternalCallNames(GetCubemapInternalCalls()), ExternMembersOf({"Cubemap"}));
    EXPECT_EQ(GetCubemapInternalCalls().size(), 7u);
}

// Covers construction from both ends: accepted parameters are read back through the managed
// getters and the native object, while refused ones must leave a wrapper with no native texture
// behind it.
TEST(Texture2DBindings, CreationSizesFormatsAndRefusals)
{
    // A 4 x 4 chain halves down to 1 x 1, which gives three levels of 16, 4 and 1 pixels, so 0 to
    // 2 are the valid level numbers and 3 is the first one past the end. For the 5 x 3 texture the
    // device sizes are 8 x 4, hence texel sizes of 1/8 = 0.125 and 1/4 = 0.25. The attempt to set
    // the width must raise and also leave the native width at 4.
    EXPECT_IN_FRESH_PROCESS({
        TextureTest::World w;
        ASSERT_TRUE(w.Ready());
        LogCapture log;

        // Two-argument form: ARGB32 with mips, readable, levels 4 x 4, 2 x 2, 1 x 1.
        MonoObject* t = w.NewTexture(4, 4);
        Texture2D* native = Native(t);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(w.Tex(t, "get_format()").Int(), 5);
        EXPECT_EQ(w.Tex(t, "get_mipmapCount()").Int(), 3);
        EXPECT_TRUE(native->IsReadable());
        EXPECT_EQ(native->GetStoredColorSpace(), 1);
        EXPECT_TRUE(native->IsUploaded());
        int level = 0;
        EXPECT_EQ(mono_array_length(w.Tex(t, "GetPixels32(int)", {&level}).Array()), 16u);
        level = 2;
        EXPECT_EQ(mono_array_length(w.Tex(t, "GetPixels32(int)", {&level}).Array()), 1u);
        // Levels outside the chain: an empty array and the text, before any shift.
        for (int bad : {-1, 3, INT_MIN})
        {
            // The log accumulates over the whole body, so each pass takes its own baseline and
            // expects exactly one message more. A fixed count would depend on the order of the
            // levels in the list.
            const size_t before = log.Count("Invalid mip level");
            const Outcome outcome = w.Tex(t, "GetPixels32(int)", {&bad});
            // Must come before the array is read: if the call raised, there is no returned array
            // to measure, and the assertion ends the body instead of letting the next line use it.
            ASSERT_FALSE(outcome.Raised()) << bad;
            EXPECT_EQ(mono_array_length(outcome.Array()), 0u) << bad;
            EXPECT_EQ(log.Count("Invalid mip level"), before + 1) << bad;
        }
        EXPECT_EQ(w.Call("Texture", t, "get_width()").Int(), 4);

        // The linear flag stores colour space 0.
        int width = 2, height = 2, format = 4;
        MonoBoolean yes = 1;
        MonoObject* linear =
            w.New("Texture2D", "int,int,TovakEngine.TextureFormat,bool,bool", {&width, &height, &format, &yes, &yes});
        EXPECT_EQ(Native(linear)->GetStoredColorSpace(), 0);

        // Texel size from the power-of-two device size.
        MonoObject* odd = w.NewTexture(5, 3);
        const Vec2 texel = TextureTest::World::Unbox<Vec2>(w.Call("Texture", odd, "get_texelSize()"));
        EXPECT_FLOAT_EQ(texel.x, 0.125f);
        EXPECT_FLOAT_EQ(texel.y, 0.25f);

        // Width and height cannot be set.
        int five = 5;
        const Outcome set = w.Call("Texture", t, "set_width(int)", {&five});
        EXPECT_EQ(set.raised, "System.Exception");
        EXPECT_EQ(set.message, "Texture.width and Texture.height can not be set on this texture.");
        EXPECT_EQ(native->GetDataWidth(), 4);

        // Refused sizes and formats: the native text, the exception, an unbound wrapper.
        struct Refusal
        {
            // One refused set of constructor arguments with the native log text it must produce.
            // The text is also the key for counting log entries, so it has to match the native
            // message letter for letter.
            int width, height, format;
            const char* text;
        };
        for (const Refusal& r : {Refusal{10001, 1, 5, "Texture has out of range widht / height"},
                                 Refusal{-1, 4, 5, "Texture has out of range widht / height"},
                                 Refusal{4, 4, 25, "TextureFormat is invalid!"}})
        {
            // Two of the cases share one text: the width of 10001 logs it first, so the width of
            // -1 starts from a count of 1 and has to end at 2.
            const size_t before = log.Count(r.text);
            Outcome outcome;
            // The wrapper is returned even though its constructor raised; the exception arrives
            // through the last argument. That makes it possible to go on using the half-built
            // object below.
            MonoObject* refused = w.NewTexture(r.width, r.height, r.format, false, &outcome);
            EXPECT_EQ(outcome.raised, "TovakEngine.TovakException") << r.width;
            EXPECT_EQ(outcome.message, "Failed to create texture because of invalid parameters.");
            EXPECT_EQ(log.Count(r.text), before + 1) << r.text;
            // With nothing bound natively, the next member call has to raise a managed null
            // reference, not reach through a null pointer.
            EXPECT_EQ(Native(refused), nullptr);
            EXPECT_EQ(w.Tex(refused, "get_format()").raised, "System.NullReferenceException");
        }
    });
}

// Writes and reads pixels through the managed signatures and checks coordinates, conversion, block
// sizes and array lengths. The refusal cases also confirm that the stored pixels did not change,
// since a logged message alone would not prove that.
TEST(Texture2DBindings, PixelsThroughTheManagedMembers)
{
    // Conversion of (2, -1, 0.5): 2 clamps to 1 and gives 255.5, cut to 255; -1 clamps to 0 and
    // gives 0.5, cut to 0; 0.5 gives 127.5 + 0.5 = 128. Format 3 keeps no alpha, so it reads back
    // as 1. The block at x = 3 with width 2 ends at 5, past the width of 4, and even its in-range
    // column stays unread. Level 1 of 8 x 4 is 4 x 2, which is why eight colours are exactly
    // enough.
    EXPECT_IN_FRESH_PROCESS({
        TextureTest::World w;
        ASSERT_TRUE(w.Ready());
        LogCapture log;

        // Wrap mode 0 repeats x = -1 onto 3; wrap mode 1 clamps it to 0.
        MonoObject* t = w.NewTexture(4, 4, 5, false);
        Color4 red{1, 0, 0, 1};
        int x = -1, y = 0;
        for (int wrap : {0, 1})
        {
            // Overwrites all 16 pixels before each pass, so a red pixel left by the previous wrap
            // mode cannot satisfy the check. The temporary vector lives until the end of this
            // statement, long enough for the call to read from it.
            Native(t)->SetPixels32(0, std::vector<ColorRGBA32>(16).data(), 16);
            EXPECT_FALSE(w.Call("Texture", t, "set_wrapMode(TovakEngine.TextureWrapMode)", {&wrap}).Raised());
            EXPECT_FALSE(w.Tex(t, "SetPixel(int,int,TovakEngine.Color)", {&x, &y, &red}).Raised());
            int expected = wrap == 0 ? 3 : 0;
            EXPECT_EQ(w.GetPixel(t, expected, y), red) << wrap;
        }

        // Channel conversion: clamp, x 255, + 0.5, truncate.
        MonoObject* rgb = w.NewTexture(2, 2, 3, false);
        Color4 odd{2, -1, 0.5f, 1};
        int zero = 0;
        w.Tex(rgb, "SetPixel(int,int,TovakEngine.Color)", {&zero, &zero, &odd});
        const std::uint8_t* bytes = Native(rgb)->GetRawImageData(0);
        EXPECT_EQ(bytes[0], 255);
        EXPECT_EQ(bytes[1], 0);
        EXPECT_EQ(bytes[2], 128);
        const Color4 back = w.GetPixel(rgb, 0, 0);
        EXPECT_EQ(back, (Color4{1, 0, 128.0f / 255.0f, 1}));

        // Bilinear at (0.5, 0) of a 2 x 1 texture is pixel 1 exactly.
        MonoObject* pair = w.NewTexture(2, 1, 5, false);
        Color4 blue{0, 0, 1, 1};
        int one = 1;
        w.Tex(pair, "SetPixel(int,int,TovakEngine.Color)", {&zero, &zero, &red});
        w.Tex(pair, "SetPixel(int,int,TovakEngine.Color)", {&one, &zero, &blue});
        float u = 0.5f, v = 0.0f;
        EXPECT_EQ(w.GetPixelBilinear(pair, u, v), blue);

        // Block reads: products past 32 bits give null (signed overflow and INT_MIN / -1 never
        // happen), an empty block an empty array, a negative count the runtime's overflow error.
        struct Block
        {
            // The outcome is either the word null or empty, or the full name of the exception
            // expected. 65536 x 65536 is 2^32, and -1 x INT_MIN is 2^31, one more than INT_MAX, so
            // both products leave the signed 32-bit range. -1 x 5 is -5, which fits, so it gets as
            // far as the array allocation, where the runtime rejects the negative length.
            int width, height;
            const char* outcome;
        };
        for (const Block& b : {Block{65536, 65536, "null"}, Block{-1, INT_MIN, "null"}, Block{INT_MIN, -1, "null"},
                               Block{0, 5, "empty"}, Block{-1, 5, "System.OverflowException"}})
        {
            // Arguments are passed as untyped, non-const pointers, so the sizes are copied out of
            // the const table entry into locals whose addresses can be taken.
            int bw = b.width, bh = b.height;
            const Outcome outcome = w.Tex(t, "GetPixels(int,int,int,int,int)", {&zero, &zero, &bw, &bh, &zero});
            if (std::string(b.outcome) == "null")
            {
                // A raised exception could also leave the result null, so the absence of an
                // exception is checked separately to show that null was really returned.
                EXPECT_FALSE(outcome.Raised()) << outcome.raised;
                EXPECT_EQ(outcome.result, nullptr) << b.width << " x " << b.height;
            }
            else if (std::string(b.outcome) == "empty")
                EXPECT_EQ(mono_array_length(outcome.Array()), 0u);
            else
                EXPECT_EQ(outcome.raised, b.outcome);
        }
        // Unread elements stay (0, 0, 0, 0): a block past the edge reads nothing.
        int three = 3, two = 2;
        const std::vector<Color4> outside = TextureTest::World::Elements<Color4>(
            w.Tex(t, "GetPixels(int,int,int,int,int)", {&three, &zero, &two, &two, &zero}).Array());
        ASSERT_EQ(outside.size(), 4u);
        EXPECT_EQ(outside[0], (Color4{0, 0, 0, 0}));
        EXPECT_EQ(log.Count("Texture rectangle is out of bounds (3 + 2 > 4)"), 1u);

        // A short array writes nothing.
        MonoArray* short3 = w.NewArray<Color4>("Color", std::vector<Color4>(3, blue));
        w.Tex(t, "SetPixels(int,int,int,int,TovakEngine.Color[],int)", {&zero, &zero, &two, &two, short3, &zero});
        EXPECT_EQ(log.Count("Array size must be at least width*height"), 1u);
        EXPECT_NE(w.GetPixel(t, 0, 0), blue);

        // Whole levels: level 1 of 8 x 4 is 4 x 2; a texture without mips has no level 1.
        MonoObject* mipped = w.NewTexture(8, 4, 5, true);
        MonoArray* eight = w.NewArray<Color4>("Color", std::vector<Color4>(8, blue));
        EXPECT_FALSE(w.Tex(mipped, "SetPixels(TovakEngine.Color[],int)", {eight, &one}).Raised());
        const std::vector<Color4> level1 = TextureTest::World::Elements<Color4>(w.Tex(mipped, "GetPixels(int)", {&one}).Array());
        EXPECT_EQ(level1, std::vector<Color4>(8, blue));
        const size_t invalid = log.Count("Invalid mip level");
        w.Tex(t, "SetPixels(TovakEngine.Color[],int)", {eight, &one});
        EXPECT_EQ(log.Count("Invalid mip level"), invalid + 1);

        // SetPixels32: whole level converted; a bad level or a short or null array writes nothing.
        std::vector<Color32> pixels(16, Color32{10, 20, 30, 40});
        MonoArray* array32 = w.NewArray<Color32>("Color32", pixels);
        EXPECT_FALSE(w.Tex(t, "SetPixels32(TovakEngine.Color32[],int)", {array32, &zero}).Raised());
        EXPECT_EQ(TextureTest::World::Elements<Color32>(w.Tex(t, "GetPixels32(int)", {&zero}).Array()), pixels);
        MonoArray* other = w.NewArray<Color32>("Color32", std::vector<Color32>(16, Color32{1, 2, 3, 4}));
        for (int bad : {-1, 1, INT_MAX})
            w.Tex(t, "SetPixels32(TovakEngine.Color32[],int)", {other, &bad});
        MonoArray* short32 = w.NewArray<Color32>("Color32", std::vector<Color32>(15, Color32{1, 2, 3, 4}));
        w.Tex(t, "SetPixels32(TovakEngine.Color32[],int)", {short32, &zero});
        w.Tex(t, "SetPixels32(TovakEngine.Color32[],int)", {nullptr, &zero});
        EXPECT_EQ(TextureTest::World::Elements<Color32>(w.Tex(t, "GetPixels32(int)", {&zero}).Array()), pixels);
    });
}

// Follows one texture from readable to unreadable. The resizes that must succeed come first,
// because Apply with its second argument true takes readability away and nothing later in the body
// brings it back.
TEST(Texture2DBindings, ReadableCheckApplyResizeAndCompress)
{
    // The resize to 8 x 8 gives four levels: 8, 4, 2 and 1. The colour arrays hold 64 elements,
    // exactly 8 x 8, so the writes below cannot be refused for their length and the readable check
    // is the only reason left. At the end a native texture is destroyed while its wrapper lives
    // on, and calls on that wrapper must raise, not touch freed memory.
    EXPECT_IN_FRESH_PROCESS({
        TextureTest::World w;
        ASSERT_TRUE(w.Ready());
        LogCapture log;
        MonoObject* t = w.NewTexture(4, 4);
        Native(t)->SetName("Crate");
        int zero = 0, eight = 8;
        MonoBoolean no = 0, yes = 1;

        // Resize(8, 8, DXT1, false) is refused with its text, without the readable check.
        int dxt1 = 10;
        EXPECT_FALSE(w.Tex(t, "Resize(int,int,TovakEngine.TextureFormat,bool)", {&eight, &eight, &dxt1, &no}).Bool());
        EXPECT_EQ(log.Count("Can't resize to a compressed texture format"), 1u);
        EXPECT_TRUE(w.Tex(t, "Resize(int,int)", {&eight, &eight}).Bool());
        EXPECT_EQ(Native(t)->GetDataWidth(), 8);
        EXPECT_EQ(w.Tex(t, "get_mipmapCount()").Int(), 4);

        // Apply(false, true): readability goes for good.
        EXPECT_FALSE(w.Tex(t, "Apply(bool,bool)", {&no, &yes}).Raised());
        EXPECT_FALSE(Native(t)->IsReadable());
        EXPECT_TRUE(Native(t)->IsUnreloadable());
        const std::string text = NotReadable("Crate");
        Color4 c{1, 1, 1, 1};
        float half = 0.5f;
        MonoArray* colors = w.NewArray<Color4>("Color", std::vector<Color4>(64, c));
        MonoArray* colors32 = w.NewArray<Color32>("Color32", std::vector<Color32>(64));
        Rect4 rect{0, 0, 1, 1};
        struct Checked
        {
            // A member signature and the arguments for it. The vector holds only pointers to the
            // locals above, so those must stay in scope while the loop runs.
            const char* member;
            std::vector<void*> arguments;
        };
        for (const Checked& checked : std::vector<Checked>{
                 {"SetPixel(int,int,TovakEngine.Color)", {&zero, &zero, &c}},
                 {"SetPixels(int,int,int,int,TovakEngine.Color[],int)", {&zero, &zero, &eight, &eight, colors, &zero}},
                 {"SetPixels32(TovakEngine.Color32[],int)", {colors32, &zero}},
                 {"GetPixels(int,int,int,int,int)", {&zero, &zero, &eight, &eight, &zero}},
                 {"GetPixels32(int)", {&zero}},
                 {"Apply(bool,bool)", {&yes, &no}},
                 {"Resize(int,int)", {&eight, &eight}},
                 {"ReadPixels(TovakEngine.Rect,int,int)", {&rect, &zero, &zero}},
                 {"EncodeToPNG()", {}},
             })
        {
            const Outcome outcome = w.Tex(t, checked.member, checked.arguments);
            EXPECT_EQ(outcome.raised, "TovakEngine.TovakException") << checked.member;
            // Equality with the whole text, including the name Crate, shows that the exception
            // came from the readable check of this texture and not from another failure of the
            // same exception type.
            EXPECT_EQ(outcome.message, text) << checked.member;
        }
        for (const char* probe : {"Probe:GetPixel(TovakEngine.Texture2D,int,int)",
                                  "Probe:GetPixelBilinear(TovakEngine.Texture2D,single,single)"})
        {
            // The probe methods are static, so there is no target object and the texture is the
            // first argument. The same float address serves both signatures: read as an int, 0.5f
            // is 1056964608, a meaningless coordinate that is harmless only as long as the
            // readable check raises before it is used.
            const Outcome outcome = CallManaged(w.probe, probe, nullptr, {t, &half, &half});
            EXPECT_EQ(outcome.raised, "TovakEngine.TovakException") << probe;
            EXPECT_EQ(outcome.message, text) << probe;
        }
        // Resize with a format, Compress and LoadImage do not check.
        int argb = 5;
        EXPECT_FALSE(w.Tex(t, "Resize(int,int,TovakEngine.TextureFormat,bool)", {&eight, &eight, &argb, &no}).Bool());
        EXPECT_EQ(log.Count("Texture is not readable."), 1u);
        EXPECT_FALSE(w.Tex(t, "Compress(bool)", {&yes}).Raised());
        EXPECT_EQ(log.Count("Texture 'Crate' is not readable, Compress will not work. You can make the texture "
                            "readable in the Texture Import Settings."),
                  1u);
        EXPECT_TRUE(w.Tex(t, "LoadImage(byte[])", {nullptr}).Bool());

        // A destroyed texture is a null reference for every member.
        MonoObject* gone = w.NewTexture(2, 2);
        DestroySingleObject(Native(gone));
        EXPECT_EQ(w.Tex(gone, "get_mipmapCount()").raised, "System.NullReferenceException");
        EXPECT_EQ(w.TryGetPixel(gone, 0, 0).raised, "System.NullReferenceException");
        EXPECT_EQ(w.Call("Texture", gone, "get_width()").raised, "System.NullReferenceException");
    });
}

// Counts device calls to show that setting an equal value does no work and a different one reaches
// the device. The engine-wide settings later expect at least one call, not an exact number,
// because they touch every existing texture.
TEST(Texture2DBindings, SettingsApplyOnlyWhenTheyChange)
{
    // The anisotropy part assumes the starting mode is not 2, since otherwise the forced value
    // would count as equal and no call would be recorded. Mode 2 is expected to raise the limits
    // to 9 and 16. The master limit is read back as 7, although a 4 x 4 texture has only three
    // levels, and is set to 0 again at the end.
    EXPECT_IN_FRESH_PROCESS({
        TextureTest::World w;
        ASSERT_TRUE(w.Ready());
        MonoObject* t = w.NewTexture(4, 4);
        int value = 1;
        float bias = 0.5f;
        struct Setting
        {
            // The getter is paired with its setter so the loop can read the current value first
            // and needs no knowledge of each setting's default.
            const char* setter;
            const char* getter;
            void* value;
        };
        for (const Setting& s : {Setting{"set_filterMode(TovakEngine.FilterMode)", "get_filterMode()", &value},
                                 Setting{"set_anisoLevel(int)", "get_anisoLevel()", &value},
                                 Setting{"set_wrapMode(TovakEngine.TextureWrapMode)", "get_wrapMode()", &value}})
        {
            const Outcome current = w.Call("Texture", t, s.getter);
            int same = current.Int();
            // Cleared after the getter and before the setter, so only what the setter causes is
            // counted.
            w.device.ClearCalls();
            w.Call("Texture", t, s.setter, {&same});
            EXPECT_EQ(CountSlot(w.device, GfxSlot::SetTextureParams), 0) << s.setter;
            // Picks a value that is sure to differ from the current one: 1 becomes 2, anything
            // else becomes 1.
            int changed = same == 1 ? 2 : 1;
            w.Call("Texture", t, s.setter, {&changed});
            // There was no clear since the equal set, so a total of 1 proves both that this change
            // made one call and that the earlier set made none.
            EXPECT_EQ(CountSlot(w.device, GfxSlot::SetTextureParams), 1) << s.setter;
            EXPECT_EQ(w.Call("Texture", t, s.getter).Int(), changed) << s.setter;
        }
        // No clamp: any level or bias is stored as given.
        int huge = 1000;
        w.Call("Texture", t, "set_anisoLevel(int)", {&huge});
        EXPECT_EQ(w.Call("Texture", t, "get_anisoLevel()").Int(), 1000);
        w.Call("Texture", t, "set_mipMapBias(single)", {&bias});
        EXPECT_EQ(TextureTest::World::Unbox<float>(w.Call("Texture", t, "get_mipMapBias()")), 0.5f);
        EXPECT_EQ(w.Call("Texture", t, "GetNativeTextureID()").Int(), static_cast<int>(Native(t)->GetTextureID()));

        // The engine-wide anisotropy mode: equal re-applies nothing, a change every texture.
        const int mode = w.Call("Texture", nullptr, "get_anisotropicFiltering()").Int();
        int same = mode;
        w.device.ClearCalls();
        w.Call("Texture", nullptr, "set_anisotropicFiltering(TovakEngine.AnisotropicFiltering)", {&same});
        EXPECT_EQ(CountSlot(w.device, GfxSlot::SetTextureParams), 0);
        int forced = 2;
        w.Call("Texture", nullptr, "set_anisotropicFiltering(TovakEngine.AnisotropicFiltering)", {&forced});
        EXPECT_GE(CountSlot(w.device, GfxSlot::SetTextureParams), 1);
        EXPECT_EQ(w.Call("Texture", nullptr, "get_anisotropicFiltering()").Int(), 2);
        int minimum = 0, maximum = 0;
        TextureSettings::GetAnisoLimits(minimum, maximum);
        EXPECT_EQ(minimum, 9);
        EXPECT_EQ(maximum, 16);

        // The master limit is stored as given and reloads the textures.
        int limit = 7;
        w.device.ClearCalls();
        w.Call("Texture", nullptr, "set_masterTextureLimit(int)", {&limit});
        EXPECT_EQ(w.Call("Texture", nullptr, "get_masterTextureLimit()").Int(), 7);
        EXPECT_GE(CountSlot(w.device, GfxSlot::DeleteTexture), 1);
        limit = 0;
        w.Call("Texture", nullptr, "set_masterTextureLimit(int)", {&limit});
    });
}

// A PNG whose header claims width x height, its CRC mended so the decoder reads on.
std::vector<std::uint8_t> ForgedPNG(std::uint32_t width, std::uint32_t height)
{
    PNGFixture fixture;
    fixture.rows = {1, 2, 3, 0};
    // Starts from a complete valid image and changes only its header, so the claimed size is the
    // sole thing wrong with it and the pixel data stays tiny.
    std::vector<std::uint8_t> bytes = EncodePNGFixture(fixture);
    // PNG stores integers with the highest byte first. 20000 is 0x4E20, so the shifts 24, 16, 8
    // and 0 write 00 00 4E 20.
    auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    // The 8-byte signature, the 4-byte chunk length and the 4-byte chunk type come first, which
    // puts the width at byte 16 and the height at byte 20.
    put(16, width);
    put(20, height);
    // Has to follow both size writes, because the checksum covers them. It runs over the chunk
    // type and its 13 data bytes, 4 + 13 = 17 bytes from offset 12, and is stored right behind
    // them at 12 + 17 = 29.
    put(29, static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17)));
    return bytes;
}

// Returns the largest peak of a single allocator, not the sum over them, and 0 when there are
// none. A huge block lifts the result whichever allocator served it.
std::uint32_t HighestPeak()
{
    std::uint32_t peak = 0;
    MemoryManager& memory = GetMemoryManager();
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        peak = std::max(peak, memory.GetAllocatorAt(i)->GetPeakUsedBytes());
    return peak;
}

// The same maximum for memory in use at this moment. The caller adds 1 MiB to it for the highest
// peak it will accept, unless an earlier peak was already higher.
std::uint32_t HighestUsed()
{
    std::uint32_t used = 0;
    MemoryManager& memory = GetMemoryManager();
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        used = std::max(used, memory.GetAllocatorAt(i)->GetUsedBytes());
    return used;
}

// LoadImage returns true even for data it cannot decode, so the result says nothing about success.
// The test therefore looks at the size and format left in the texture, at the log and at the
// memory that was requested.
TEST(Texture2DBindings, LoadImageEncodeToPNGAndPacking)
{
    // At four bytes a pixel, 20000 x 20000 would need 1.6 billion bytes, far over the 1 MiB
    // allowed for the largest malloc and for allocator growth. The baseline has to be taken before
    // the load. In the round trip the red values run from 0 to 200 in steps of 40, so each pixel
    // differs and a swapped row or column would show. In the packing input, element 1 is never
    // assigned and stays null; only the unreadable element 2 logs a message.
    EXPECT_IN_FRESH_PROCESS({
        TextureTest::World w;
        ASSERT_TRUE(w.Ready());
        LogCapture log;
        MonoDomain* domain = mono_domain_get();

        // Neither JPEG nor PNG, empty, or null: true and the 8 x 8 RGB24 placeholder.
        MonoArray* garbage = mono_array_new(domain, mono_get_byte_class(), 5);
        MonoArray* empty = mono_array_new(domain, mono_get_byte_class(), 0);
        for (MonoArray* data : {garbage, empty, static_cast<MonoArray*>(nullptr)})
        {
            // A new 2 x 2 texture for each input, so the 8 x 8 size checked below cannot be left
            // over from the previous pass.
            MonoObject* t = w.NewTexture(2, 2);
            EXPECT_TRUE(w.Tex(t, "LoadImage(byte[])", {data}).Bool());
            EXPECT_EQ(Native(t)->GetDataWidth(), 8);
            EXPECT_EQ(Native(t)->GetDataHeight(), 8);
            EXPECT_EQ(Native(t)->GetTextureFormat(), 3);
        }

        // A forged 20000 x 20000 header fails the decode before any pixel buffer exists.
        const std::vector<std::uint8_t> forged = ForgedPNG(20000, 20000);
        MonoArray* forgedArray = mono_array_new(domain, mono_get_byte_class(), forged.size());
        std::memcpy(mono_array_addr_with_size(forgedArray, 1, 0), forged.data(), forged.size());
        MonoObject* victim = w.NewTexture(2, 2);
        const std::uint32_t allowed = std::max(HighestPeak(), HighestUsed() + (1u << 20));
        bool decoded = false;
        const double largest =
            CountingMalloc::LargestMalloc([&] { decoded = w.Tex(victim, "LoadImage(byte[])", {forgedArray}).Bool(); });
        EXPECT_TRUE(decoded);
        EXPECT_LE(largest, 1 << 20);
        EXPECT_LE(HighestPeak(), allowed);
        // Refused by the decoder, before the texture is asked for the claimed size.
        const std::vector<LogCapture::Entry> entries = log.Entries();
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [](const LogCapture::Entry& e) { return e.message.rfind("Image of 20000 x 20000 pixels", 0) == 0; }),
                  1);
        EXPECT_EQ(log.Count("Texture has out of range widht / height"), 0u);
        EXPECT_EQ(Native(victim)->GetDataWidth(), 8);
        EXPECT_EQ(Native(victim)->GetTextureFormat(), 3);

        // EncodeToPNG of a 3 x 2 ARGB32 texture loads back with the same pixels.
        MonoObject* source = w.NewTexture(3, 2, 5, false);
        std::vector<Color32> pixels;
        for (int i = 0; i < 6; ++i)
            pixels.push_back(Color32{static_cast<std::uint8_t>(40 * i), 7, static_cast<std::uint8_t>(255 - i), 200});
        int zero = 0;
        w.Tex(source, "SetPixels32(TovakEngine.Color32[],int)", {w.NewArray<Color32>("Color32", pixels), &zero});
        MonoArray* png = w.Tex(source, "EncodeToPNG()").Array();
        ASSERT_NE(png, nullptr);
        ASSERT_GT(mono_array_length(png), 8u);
        EXPECT_EQ(mono_array_get(png, std::uint8_t, 1), 'P');
        MonoObject* loaded = w.NewTexture(1, 1);
        EXPECT_TRUE(w.Tex(loaded, "LoadImage(byte[])", {png}).Bool());
        EXPECT_EQ(Native(loaded)->GetDataWidth(), 3);
        EXPECT_EQ(Native(loaded)->GetDataHeight(), 2);
        EXPECT_EQ(TextureTest::World::Elements<Color32>(w.Tex(loaded, "GetPixels32(int)", {&zero}).Array()), pixels);
        // Formats the encoder does not take give null.
        MonoObject* alpha = w.NewTexture(2, 2, 1, false);
        EXPECT_EQ(w.Tex(alpha, "EncodeToPNG()").result, nullptr);
        EXPECT_EQ(log.Count("Unsupported image format - the texture needs to be ARGB32 or RGB24"), 1u);

        // Packing: a null element and an unreadable one each get (0, 0, 0, 0).
        MonoObject* a = w.NewTexture(4, 4, 5, false);
        MonoObject* locked = w.NewTexture(4, 4, 5, false);
        MonoBoolean no = 0, yes = 1;
        w.Tex(locked, "Apply(bool,bool)", {&no, &yes});
        MonoArray* inputs = mono_array_new(domain, w.EngineClass("Texture2D"), 3);
        mono_array_setref(inputs, 0, a);
        mono_array_setref(inputs, 2, locked);
        MonoObject* atlas = w.NewTexture(1, 1);
        int padding = 0;
        const Outcome packed = w.Tex(atlas, "PackTextures(TovakEngine.Texture2D[],int)", {inputs, &padding});
        const std::vector<Rect4> rects = TextureTest::World::Elements<Rect4>(packed.Array());
        ASSERT_EQ(rects.size(), 3u);
        EXPECT_GT(rects[0].width, 0.0f);
        for (int i : {1, 2})
            EXPECT_EQ(rects[i].width + rects[i].height + rects[i].x + rects[i].y, 0.0f) << i;
        EXPECT_EQ(log.Count("Texture atlas needs textures to have Readable flag set!"), 1u);
        DestroySingleObject(Native(atlas));
        EXPECT_EQ(w.Tex(atlas, "PackTextures(TovakEngine.Texture2D[],int)", {inputs, &padding}).raised,
                  "System.NullReferenceException");
    });
}

// Compares the arguments recorded by the device with the managed rectangle, then repeats the
// identical call without permission, so the permission is the only thing that can explain the
// different outcome.
TEST(Texture2DBindings, ReadPixelsTruncatesAndHonoursTheScreenPermission)
{
    // Each field is cut toward zero on its own: 0.9 gives 0, 1.7 gives 1, 10.99 gives 10 and 4.2
    // gives 4, followed by the destination 0, 0. Rounding to nearest would give 1, 2, 11 and 4
    // instead, so the chosen fractions tell the two apart. The recording is cleared again before
    // the denied call, otherwise the first readback would still be counted. The permission is
    // process-wide and is put back at the end.
    EXPECT_IN_FRESH_PROCESS({
        TextureTest::World w;
        ASSERT_TRUE(w.Ready());
        LogCapture log;
        MonoObject* t = w.NewTexture(16, 16, 5, false);
        Rect4 source{0.9f, 1.7f, 10.99f, 4.2f};
        int zero = 0;
        w.device.ClearCalls();
        EXPECT_FALSE(w.Tex(t, "ReadPixels(TovakEngine.Rect,int,int)", {&source, &zero, &zero}).Raised());
        const RecordingGfxDevice::Call* read = nullptr;
        for (const RecordingGfxDevice::Call& call : w.device.GetCalls())
            if (call.slot == GfxSlot::ReadbackImage)
                read = &call;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->values, (std::vector<double>{0, 1, 10, 4, 0, 0}));
        EXPECT_EQ(CountSlot(w.device, GfxSlot::GetReadbackFlip), 1);

        // Permission withdrawn: the security exception, nothing read.
        SetScreenReadPermission(0);
        w.device.ClearCalls();
        const Outcome denied = w.Tex(t, "ReadPixels(TovakEngine.Rect,int,int)", {&source, &zero, &zero});
        EXPECT_EQ(denied.raised, "System.Security.SecurityException");
        EXPECT_EQ(denied.message, "Reading from the screen is not allowed when you have used a downloaded texture "
                                  "without proper crossdomain.xml authorization");
        EXPECT_EQ(CountSlot(w.device, GfxSlot::ReadbackImage), 0);
        SetScreenReadPermission(1);
    });
}
} // namespace
