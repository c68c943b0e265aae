// The SystemInfo, Profiler and Reproduction internal calls through the engine assembly's own
// managed classes.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cctype>
#include <string>

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "PlatformDependent/iPhonePlayer/MotionService.h"
#include "Runtime/ExportGenerated/ProfilerBindings.h"
#include "Runtime/ExportGenerated/SystemInfoBindings.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// What one managed call produced. An empty raised means it returned normally; otherwise raised
// holds the full class name and message the exception text.
struct Outcome
{
    MonoObject* result = nullptr;
    std::string raised;
    std::string message;

    // Bool() and Int() unbox without a null check, so they need a call that returned a value.
    // String() accepts null and renders it as "<null>", which keeps a null string distinct from an
    // empty one.
    bool Bool() const { return *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0; }
    int Int() const { return *static_cast<int*>(mono_object_unbox(result)); }
    std::string String() const
    {
        return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)) : "<null>";
    }
};

// Fixture for calling static managed members by name. The tests write to two pieces of global
// state, the graphics capability record and the render texture switch, and TearDown puts both
// back.
class SystemInfoProfilerBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(MonoTestRuntime::Get().Error(), ""); }
    void TearDown() override
    {
        // Both settings outlive the test, so leaving them changed would alter the answers seen by
        // whatever runs next in the same process.
        GetGraphicsCaps().Reset();
        RenderTexture::SetEnabled(true);
    }

    // This class lives in the namespace TovakEngineInternal, so it is looked up explicitly and
    // given to Call() as klass instead of going through FindClass.
    static MonoClass* Reproduction()
    {
        return mono_class_from_name(MonoTestRuntime::Get().Engine(), "TovakEngineInternal", "Reproduction");
    }

    // A static member of the class (TovakEngine unless given), by name and argument count.
    static Outcome Call(const char* className, const char* method, void** args = nullptr, int argc = 0,
                        MonoClass* klass = nullptr)
    {
        Outcome outcome;
        if (klass == nullptr)
            klass = MonoTestRuntime::Get().FindClass(className);
        // The lookup goes by name and argument count, not by types. That suffices to tell
        // BeginSample with one argument from BeginSample with two.
        MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, argc) : nullptr;
        EXPECT_NE(target, nullptr) << className << "." << method;
        if (target == nullptr)
            return outcome;
        MonoObject* exception = nullptr;
        // A raised exception is not a test failure at this point. It is described in the outcome,
        // because some tests expect one; the others see it through raised or a missing result.
        outcome.result = mono_runtime_invoke(target, nullptr, args, &exception);
        if (exception != nullptr)
        {
            MonoClass* raisedClass = mono_object_get_class(exception);
            outcome.raised = std::string(mono_class_get_namespace(raisedClass)) + "." + mono_class_get_name(raisedClass);
            // Message is declared by System.Exception; Mono's property lookup also searches the
            // base classes, so this works for derived exception types.
            MonoProperty* property = mono_class_get_property_from_name(raisedClass, "Message");
            MonoObject* text = mono_property_get_value(property, exception, nullptr, nullptr);
            outcome.message = ScriptingStringToUTF8(reinterpret_cast<MonoString*>(text));
        }
        return outcome;
    }
    static Outcome Info(const char* method) { return Call("SystemInfo", method); }
    // The format goes in as a plain int behind a pointer, which lets the tests pass numbers that
    // lie outside the managed enumeration.
    static bool SupportsFormat(int format)
    {
        void* args[] = {&format};
        return Call("SystemInfo", "SupportsRenderTextureFormat", args, 1).Bool();
    }
};

TEST_F(SystemInfoProfilerBindings, TablesMatchTheManagedExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetSystemInfoInternalCalls()), ExternMembersOf({"SystemInfo"}));
    // The set comparison would not notice a name listed twice in the table; the entry count is
    // what pins that down.
    EXPECT_EQ(GetSystemInfoInternalCalls().size(), 26u);
    EXPECT_EQ(RegisteredInternalCallNames(GetProfilerInternalCalls()), ExternMembersOf({"Profiler"}));
    EXPECT_EQ(GetProfilerInternalCalls().size(), 13u);
    // Fatal because the next line reads element 0. CaptureScreenshot is checked by its full name,
    // as its table holds just this entry.
    ASSERT_EQ(GetReproductionInternalCalls().size(), 1u);
    EXPECT_STREQ(GetReproductionInternalCalls()[0].name, "TovakEngineInternal.Reproduction::CaptureScreenshot");
    // A null class would send Call() to FindClass in the CaptureScreenshot test, so its presence
    // is verified here.
    ASSERT_NE(Reproduction(), nullptr);
}

TEST_F(SystemInfoProfilerBindings, FixedAnswersOfThisPlatform)
{
    EXPECT_EQ(Info("get_processorType").String(), "ARMv7");
    EXPECT_EQ(Info("get_graphicsPixelFillrate").Int(), -1);
    EXPECT_EQ(Info("get_deviceType").Int(), 1);
    for (const char* always : {"get_supportsAccelerometer", "get_supportsLocationService", "get_supportsVibration"})
        EXPECT_TRUE(Info(always).Bool()) << always;

    // These values depend on the device, so they are compared with the native queries and not with
    // literals.
    EXPECT_EQ(Info("get_processorCount").Int(), GetProcessorCount());
    EXPECT_EQ(Info("get_systemMemorySize").Int(), GetSystemMemorySizeMB());
    EXPECT_EQ(Info("get_operatingSystem").String(), GetOperatingSystemString());
    EXPECT_EQ(Info("get_deviceModel").String(), GetDeviceModel());
    EXPECT_EQ(Info("get_deviceName").String(), GetDeviceName());
    EXPECT_EQ(Info("get_supportsGyroscope").Bool(), IsGyroAvailable());

    // The same text on every call of a run: 32 lower-case hex digits, or empty without an address.
    const std::string identifier = Info("get_deviceUniqueIdentifier").String();
    // The second call has to repeat the first, which rules out an identifier made up afresh for
    // each request.
    EXPECT_EQ(Info("get_deviceUniqueIdentifier").String(), identifier);
    EXPECT_TRUE(identifier.empty() || identifier.size() == 32u) << identifier;
    // An empty identifier skips this loop. The casts to unsigned char matter because the cctype
    // functions are undefined for negative char values.
    for (char c : identifier)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c)))
            << identifier;
}

TEST_F(SystemInfoProfilerBindings, GraphicsAnswersComeFromTheCapabilityRecord)
{
    // The reference is to the live record: values written here must show up in the very next
    // managed call, so the getters may not cache them.
    GfxCapabilities& caps = GetGraphicsCaps();
    caps.rendererString = "Test Renderer";
    caps.vendorString = "Test Vendor";
    caps.versionString = "OpenGL ES 2.0 test";
    caps.deviceID = 7;
    caps.vendorID = 9;
    caps.shaderLevel = 30;
    // 62.9 separates truncation from rounding, which would give 63 instead of the expected 62.
    caps.videoMemoryMB = 62.9f;
    caps.hasVertexPrograms = true;

    EXPECT_EQ(Info("get_graphicsDeviceName").String(), "Test Renderer");
    EXPECT_EQ(Info("get_graphicsDeviceVendor").String(), "Test Vendor");
    EXPECT_EQ(Info("get_graphicsDeviceVersion").String(), "OpenGL ES 2.0 test");
    EXPECT_EQ(Info("get_graphicsDeviceID").Int(), 7);
    EXPECT_EQ(Info("get_graphicsDeviceVendorID").Int(), 9);
    EXPECT_EQ(Info("get_graphicsShaderLevel").Int(), 30);
    EXPECT_EQ(Info("get_graphicsMemorySize").Int(), 62); // truncated
    EXPECT_TRUE(Info("get_supportsVertexPrograms").Bool());

    // Before any probe: empty texts, the default level and memory.
    caps.Reset();
    EXPECT_EQ(Info("get_graphicsDeviceName").String(), "");
    EXPECT_EQ(Info("get_graphicsShaderLevel").Int(), 5);
    EXPECT_EQ(Info("get_graphicsMemorySize").Int(), 16);
    // The flag was set to true above, so a false answer shows that Reset() clears it.
    EXPECT_FALSE(Info("get_supportsVertexPrograms").Bool());
}

TEST_F(SystemInfoProfilerBindings, RenderTextureRulesFollowTheirSupport)
{
    // Starts with support for everything the rules ask about, so that the later steps can remove
    // one condition at a time and tie each refusal to a single cause.
    GfxCapabilities& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    caps.hasFragmentPrograms = true;
    caps.npot = 1;
    caps.maxMRTs = 1;
    caps.supportsRenderTextureFormat[0] = true;
    caps.supportsRenderTextureFormat[1] = true;
    RenderTexture::SetEnabled(true);

    EXPECT_TRUE(Info("get_supportsRenderTextures").Bool());
    EXPECT_TRUE(Info("get_supportsShadows").Bool());
    EXPECT_TRUE(Info("get_supportsImageEffects").Bool());
    EXPECT_EQ(Info("get_supportedRenderTargetCount").Int(), 1);
    EXPECT_TRUE(SupportsFormat(0));
    EXPECT_TRUE(SupportsFormat(1));
    // Format 4 was not marked in the record, so it is refused. Below, -1, 11 and 1000 must be
    // refused as well, without an exception and without relying on an entry for them.
    EXPECT_FALSE(SupportsFormat(4));
    for (int outside : {-1, 11, 1000})
        EXPECT_FALSE(SupportsFormat(outside)) << outside;

    // Each condition of its own.
    caps.hasFragmentPrograms = false;
    // Shadows need fragment programs; the other conditions still hold at this point.
    EXPECT_FALSE(Info("get_supportsShadows").Bool());
    caps.hasFragmentPrograms = true;
    caps.supportsRenderTextureFormat[1] = false;
    // Shadows also need format 1. Fragment programs were switched back on first, so this refusal
    // has the format as its cause.
    EXPECT_FALSE(Info("get_supportsShadows").Bool());
    caps.supportsRenderTextureFormat[1] = true;
    caps.npot = 0;
    // Image effects were allowed with npot at 1 and are refused at 0. Afterwards npot is set to 2,
    // so that it is not the reason for the refusals in the loop below.
    EXPECT_FALSE(Info("get_supportsImageEffects").Bool());
    caps.npot = 2;

    // Without render textures (no device support, or the global switch off) every rule is off.
    for (int withoutSupport = 0; withoutSupport < 2; ++withoutSupport)
    {
        // Pass 0 removes the device support and leaves the global switch on; pass 1 restores the
        // support and turns the switch off. Each pass therefore has exactly one obstacle.
        caps.hasRenderToTexture = withoutSupport != 0;
        RenderTexture::SetEnabled(withoutSupport == 0);
        EXPECT_FALSE(Info("get_supportsRenderTextures").Bool());
        EXPECT_FALSE(Info("get_supportsShadows").Bool());
        EXPECT_FALSE(Info("get_supportsImageEffects").Bool());
        // The answer is 0 although maxMRTs is still 1: the missing render texture support takes
        // precedence over the recorded count.
        EXPECT_EQ(Info("get_supportedRenderTargetCount").Int(), 0);
        // Formats 0 and 1 are still marked as supported in the record, so their refusal here comes
        // from the general support check.
        for (int format = 0; format < kRTFormatTableSize; ++format)
            EXPECT_FALSE(SupportsFormat(format)) << format;
    }
}

TEST_F(SystemInfoProfilerBindings, TheProfilerIsInertAndReportsOnlyItsSetters)
{
    // Captures from the start, so the later counts cover the getters and samples as well as the
    // setters.
    LogCapture log;
    EXPECT_FALSE(Call("Profiler", "get_supported").Bool());
    EXPECT_FALSE(Call("Profiler", "get_enabled").Bool());
    EXPECT_FALSE(Call("Profiler", "get_enableBinaryLog").Bool());
    EXPECT_EQ(Call("Profiler", "get_logFile").result, nullptr); // null, not empty
    // The heap size is unsigned, so it is unboxed as uint32_t here and not through Outcome::Int().
    EXPECT_EQ(*static_cast<uint32_t*>(mono_object_unbox(Call("Profiler", "get_usedHeapSize").result)), 0u);
    void* noObject[] = {nullptr};
    EXPECT_EQ(Call("Profiler", "GetRuntimeMemorySize", noObject, 1).Int(), 0);

    // Samples, one-argument ones through the managed overload, leave no trace.
    MonoString* name = mono_string_new(mono_domain_get(), "frame");
    // BeginSample with two arguments takes the name and an object, here null. The second array
    // holds the name alone and leads to the one-argument overload.
    void* sample[] = {name, nullptr};
    void* sampleOnly[] = {name};
    for (int i = 0; i < 1000; ++i)
    {
        Call("Profiler", "BeginSample", sample, 2);
        Call("Profiler", "BeginSample", sampleOnly, 1);
        Call("Profiler", "EndSample");
    }
    Call("Profiler", "AddFramesFromFile", sampleOnly, 1);
    // Getters, 3000 sample calls and AddFramesFromFile have run by now, and none of them may write
    // a message.
    EXPECT_EQ(log.Count(), 0u);

    MonoBoolean on = 1;
    void* flag[] = {&on};
    for (const char* setter : {"set_enabled", "set_enableBinaryLog", "set_logFile"})
    {
        void* text[] = {name};
        // set_logFile takes a string reference, passed as the object itself; the other two take a
        // boolean, passed by address. Mixing them up would make Mono read a flag as an object.
        const Outcome outcome = Call("Profiler", setter, std::string(setter) == "set_logFile" ? text : flag, 1);
        EXPECT_EQ(outcome.raised, "") << setter;
    }
    EXPECT_EQ(log.Count("Profiler is not supported in this build"), 3u);
    // The matching messages and the total are both 3, so the setters logged one message apiece on
    // average and nothing of another kind.
    EXPECT_EQ(log.Count(), 3u);
    // The setters were accepted without an exception but had no effect: the values read as they
    // did before.
    EXPECT_FALSE(Call("Profiler", "get_enabled").Bool());
    EXPECT_EQ(Call("Profiler", "get_logFile").result, nullptr);
}

TEST_F(SystemInfoProfilerBindings, CaptureScreenshotAlwaysRefuses)
{
    // Runs twice to show that the refusal does not depend on a first call. The exception arrives
    // through Outcome, so it is compared by full class name and exact message.
    for (int i = 0; i < 2; ++i)
    {
        const Outcome outcome = Call("Reproduction", "CaptureScreenshot", nullptr, 0, Reproduction());
        EXPECT_EQ(outcome.raised, "TovakEngine.TovakException");
        EXPECT_EQ(outcome.message, "This method only works with internal development builds.");
    }
}
} // namespace
