/*
 * Sets up a scripting runtime over a graphics device object and lets a C++ test drive the managed
 * texture classes. Constructing a WorldOf resets the graphics capabilities, installs its own
 * device as the current one and then loads the engine assembly and a small probe assembly, so a
 * test checks Ready() before anything else. Calls name a method by its Mono description, go
 * through CallManaged and come back as an Outcome. Unbox turns an Outcome into a plain struct,
 * while Elements and NewArray copy whole managed arrays out and in.
 */
#pragma once

// The scripting world of the texture binding tests: a player-like runtime with the engine
// assembly and a recording device, and short forms of the managed calls.

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace TextureTest
{
using ManagedObjectTest::CallManaged;
using ManagedObjectTest::Outcome;

// Unbox copies the bytes of a boxed managed Color into this struct, so the order and size of the
// fields must match the managed side.
struct Color4
{
    float r, g, b, a;
    bool operator==(const Color4&) const = default;
};
struct Color32
{
    std::uint8_t r, g, b, a;
    bool operator==(const Color32&) const = default;
};
struct Rect4
{
    float x, y, width, height;
};
struct Vec2
{
    float x, y;
};

// Being in the same namespace as Color4, this is found by googletest, and a failed comparison
// prints the components instead of raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Color4& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Struct-returning internal calls are reached from managed code, as scripts reach them.
constexpr char kProbeSource[] = R"(
using TovakEngine;
public static class Probe
{
    public static Color GetPixel(Texture2D t, int x, int y) { return t.GetPixel(x, y); }
    public static Color GetPixelBilinear(Texture2D t, float u, float v) { return t.GetPixelBilinear(u, v); }
    public static Color CubePixel(Cubemap c, CubemapFace face, int x, int y) { return c.GetPixel(face, x, y); }
}
)";

template <class Device = RecordingGfxDevice>
class WorldOf
{
public:
    // A constructor cannot use ASSERT, so a failed load just returns with both images still null,
    // and Ready() reports it.
    WorldOf()
    {
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        if (!player.LoadEngineAndScripts("TextureProbe", kProbeSource))
            return;
        engine = player.Manager().GetEngineImage();
        // The probe assembly is picked by position, so a change in which images are loaded, or in
        // their order, changes what index 2 means.
        probe = player.Manager().GetImages()[2];
    }
    // This body runs before the members are destroyed, so the device is no longer installed when
    // player and then device go away.
    ~WorldOf() { SetGfxDevice(nullptr); }

    bool Ready() const { return engine != nullptr && probe != nullptr; }
    MonoClass* EngineClass(const char* name) const { return mono_class_from_name(engine, "TovakEngine", name); }

    Color4 GetPixel(MonoObject* texture, int x, int y)
    {
        // Mono takes a reference argument as the object itself and a value argument as the address
        // of its value.
        return Unbox<Color4>(CallManaged(probe, "Probe:GetPixel(TovakEngine.Texture2D,int,int)", nullptr,
                                         {texture, &x, &y}));
    }
    // Hands back the raw outcome, for calls that may raise; GetPixel would record a failure there.
    Outcome TryGetPixel(MonoObject* texture, int x, int y)
    {
        return CallManaged(probe, "Probe:GetPixel(TovakEngine.Texture2D,int,int)", nullptr, {texture, &x, &y});
    }
    Color4 GetPixelBilinear(MonoObject* texture, float u, float v)
    {
        return Unbox<Color4>(CallManaged(probe, "Probe:GetPixelBilinear(TovakEngine.Texture2D,single,single)",
                                         nullptr, {texture, &u, &v}));
    }
    Color4 CubePixel(MonoObject* cubemap, int face, int x, int y)
    {
        return Unbox<Color4>(CallManaged(probe, "Probe:CubePixel(TovakEngine.Cubemap,TovakEngine.CubemapFace,int,int)",
                                         nullptr, {cubemap, &face, &x, &y}));
    }

    // A new object of the engine class through the constructor with that signature; the outcome
    // of the constructor goes to outcome when given.
    MonoObject* New(const char* className, const std::string& signature, std::vector<void*> arguments,
                    Outcome* outcome = nullptr)
    {
        // mono_object_new only allocates; the constructor runs in the call below, and the object
        // is returned even if that raised.
        MonoObject* object = mono_object_new(mono_domain_get(), EngineClass(className));
        const Outcome result = Call(className, object, ".ctor(" + signature + ")", std::move(arguments));
        if (outcome != nullptr)
            *outcome = result;
        else
            EXPECT_FALSE(result.Raised()) << result.raised << ": " << result.message;
        return object;
    }
    MonoObject* NewTexture(int width, int height)
    {
        return New("Texture2D", "int,int", {&width, &height});
    }
    MonoObject* NewTexture(int width, int height, int format, bool mipmap, Outcome* outcome = nullptr)
    {
        MonoBoolean mips = mipmap ? 1 : 0;
        return New("Texture2D", "int,int,TovakEngine.TextureFormat,bool", {&width, &height, &format, &mips}, outcome);
    }

    // member: the method's name and parameter types as Mono describes them, on the class.
    Outcome Call(const char* className, MonoObject* self, const std::string& member, std::vector<void*> arguments = {})
    {
        // "Texture2D" with ".ctor(int,int)" becomes "TovakEngine.Texture2D:.ctor(int,int)".
        return CallManaged(engine, std::string("TovakEngine.") + className + ":" + member, self, std::move(arguments));
    }
    Outcome Tex(MonoObject* self, const std::string& member, std::vector<void*> arguments = {})
    {
        return Call("Texture2D", self, member, std::move(arguments));
    }

    template <class T>
    static T Unbox(const Outcome& outcome)
    {
        // An exception or a null result leaves this zeroed value, and the test carries on with it.
        T value{};
        EXPECT_FALSE(outcome.Raised()) << outcome.raised << ": " << outcome.message;
        if (outcome.result != nullptr)
            std::memcpy(&value, mono_object_unbox(outcome.result), sizeof(T));
        return value;
    }
    template <class T>
    static std::vector<T> Elements(MonoArray* array)
    {
        std::vector<T> values;
        if (array == nullptr)
            return values;
        values.resize(mono_array_length(array));
        // A null or empty array gives an empty vector, so the address of element 0 is taken only
        // when it exists.
        if (!values.empty())
            std::memcpy(values.data(), mono_array_addr_with_size(array, sizeof(T), 0), values.size() * sizeof(T));
        return values;
    }
    template <class T>
    MonoArray* NewArray(const char* className, const std::vector<T>& values)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), EngineClass(className), values.size());
        if (!values.empty())
            std::memcpy(mono_array_addr_with_size(array, sizeof(T), 0), values.data(), values.size() * sizeof(T));
        return array;
    }

    Device device;
    ManagedFixture::PlayerScripting player;
    MonoImage* engine = nullptr;
    MonoImage* probe = nullptr;
};

using World = WorldOf<>;

template <class T = Texture2D>
T* Native(MonoObject* wrapper)
{
    return ScriptingObjectToObject<T>(wrapper);
}
} // namespace TextureTest
