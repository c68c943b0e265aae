// The managed advertisement classes over their bindings and the native records: a new banner,
// identifiers crossing as arrays, the automatic size, errors as new objects, destroyed wrappers,
// a null receiver, interstitial presentation, and a banner left to the finalizer.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Platform/iAd/SimulatedAdKit.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "PlatformDependent/iPhonePlayer/iPhoneADBannerView.h"
#include "Runtime/ExportGenerated/ADBindings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Threads/Thread.h"
#include "TestSupport/FreshProcess.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedFixture.h"

namespace
{
// The managed half of the tests. The static fields keep one banner and one interstitial alive
// between calls from C++, so NewBanner and NewInterstitial have to run before the methods that use
// them. Handle reads the private m_NativeHandle by reflection, which gives C++ the address of the
// native record. State flattens a banner into one line: visible, loaded, action in progress,
// automatic size, automatic position, size identifier, position, required identifiers, and finally
// True when there is no error.
constexpr char kADProbeSource[] = R"cs(
using System;
using System.Reflection;
using TovakEngine;

public static class ADProbe
{
    static ADBannerView s_Banner;
    static ADInterstitialAd s_Ad;

    static long Handle(object wrapper)
    {
        FieldInfo field = wrapper.GetType().GetField("m_NativeHandle", BindingFlags.Instance | BindingFlags.NonPublic);
        return ((IntPtr)field.GetValue(wrapper)).ToInt64();
    }

    static string Join(ADSizeIdentifier[] identifiers)
    {
        string text = identifiers.GetType().GetElementType().Name + ":";
        foreach (ADSizeIdentifier identifier in identifiers)
            text += " " + (int)identifier;
        return text;
    }

    static string State(ADBannerView banner)
    {
        return banner.visible + " " + banner.loaded + " " + banner.actionInProgress + " " + banner.autoSize + " " +
               banner.autoPosition + " " + (int)banner.currentSizeIdentifier + " " + banner.position.x + "," +
               banner.position.y + " " + Join(banner.requiredSizeIdentifiers) + " " + (banner.error == null);
    }

    public static long NewBanner()
    {
        s_Banner = new ADBannerView();
        return Handle(s_Banner);
    }

    public static string Fresh() { return State(s_Banner); }

    public static string Identifiers()
    {
        s_Banner.currentSizeIdentifier = (ADSizeIdentifier)5;
        string current = ((int)s_Banner.currentSizeIdentifier).ToString();
        s_Banner.requiredSizeIdentifiers = new ADSizeIdentifier[] { ADSizeIdentifier.Portrait, (ADSizeIdentifier)7, ADSizeIdentifier.Landscape };
        string required = Join(s_Banner.requiredSizeIdentifiers);
        s_Banner.requiredSizeIdentifiers = null;
        return current + " | " + required + " | " + Join(s_Banner.requiredSizeIdentifiers);
    }

    // The screen is in landscape: switching the automatic size on resizes at once.
    public static string AutoSize()
    {
        s_Banner.autoSize = true;
        Vector2 size = ADBannerView.GetSizeFromSizeIdentifier(s_Banner.currentSizeIdentifier);
        s_Banner.autoPosition = ADPosition.Manual;
        s_Banner.position = new Vector2(3, 4);
        return s_Banner.autoSize + " " + s_Banner.currentSizeIdentifier + " " + size.x + "x" + size.y + " at " +
               s_Banner.position.x + "," + s_Banner.position.y;
    }

    public static string Errors()
    {
        ADError first = s_Banner.error;
        ADError second = s_Banner.error;
        return first.code + " '" + first.description + "' '" + first.reason + "' " + object.ReferenceEquals(first, second);
    }

    public static string Destroyed()
    {
        s_Banner.Destroy();
        s_Banner.Destroy();
        s_Banner.Show();
        s_Banner.autoSize = true;
        s_Banner.requiredSizeIdentifiers = new ADSizeIdentifier[] { ADSizeIdentifier.Portrait };
        return Handle(s_Banner) + " " + State(s_Banner);
    }

    public static string NullReceiver()
    {
        ADBannerView none = null;
        try { none.Show(); } catch (Exception e) { return e.GetType().Name; }
        return "none";
    }

    public static long NewInterstitial()
    {
        s_Ad = new ADInterstitialAd();
        return Handle(s_Ad);
    }

    public static string Interstitial()
    {
        return s_Ad.loaded + " " + s_Ad.visible + " " + s_Ad.actionInProgress + " " + (s_Ad.error == null);
    }

    public static bool Present() { return s_Ad.Present(); }

    public static string DestroyInterstitial()
    {
        s_Ad.Destroy();
        s_Ad.Destroy();
        return Handle(s_Ad) + " " + s_Ad.Present() + " " + Interstitial();
    }

    // Banners nobody keeps, made in a frame of their own so that no reference stays where the
    // collector scans.
    public static void Abandon(int count)
    {
        for (int i = 0; i < count; i++)
            Make();
    }
    static void Make() { new ADBannerView().autoPosition = ADPosition.Bottom; }
    public static void Collect()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }
}
)cs";

// The pause callback captures nothing, so it reaches the running test's list through this pointer.
std::vector<bool>* s_ADPauses = nullptr;

// Compiles the probe and installs a shell and a landscape screen around each test. The helpers
// call the probe's static methods and turn their boxed results into C++ values.
class ADScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A runtime that failed to start ends the setup here, and the test body is then skipped.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        m_Probe = ManagedFixture::CompileAndLoadClass("ADProbe", kADProbeSource, "", "ADProbe");
        ASSERT_NE(m_Probe, nullptr);
        // Set before the shell is installed, because the pause callback uses the pointer
        // unchecked.
        s_ADPauses = &m_Pauses;
        SetADShell(ADShell{[]() -> SimulatedView* { return nullptr; }, []() -> SimulatedViewController* { return nullptr; },
                           [] { return 1.0f; }, [](bool pause) { s_ADPauses->push_back(pause); }});
        SetScreenManager(&m_Screen);
        // The automatic size follows the orientation, and the Landscape 480x32 result expected
        // below depends on this.
        m_Screen.SetScreenOrientation(kLandscapeLeft);
    }
    void TearDown() override
    {
        // The global pointer is cleared while m_Screen still exists. Likewise the shell is reset
        // before s_ADPauses becomes null, so its callback cannot run into a null list.
        SetScreenManager(nullptr);
        ResetADShell();
        s_ADPauses = nullptr;
    }
    // Finds a static method by name and argument count. A missing method or a managed exception is
    // recorded as a failure without stopping the test, so callers have to cope with a null result.
    MonoObject* Invoke(const char* name, void** args = nullptr, int count = 0)
    {
        MonoMethod* method = mono_class_get_method_from_name(m_Probe, name, count);
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return nullptr;
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }
    // For probe methods that take nothing and return a string. A null result becomes "<null>",
    // which makes the comparison fail with readable text instead of converting a null string.
    std::string Run(const char* name)
    {
        MonoObject* result = Invoke(name);
        if (result == nullptr)
            return "<null>";
        // Mono allocates this buffer, so the text is copied out before mono_free releases it.
        char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
        std::string text = utf8;
        mono_free(utf8);
        return text;
    }
    bool Flag(const char* name)
    {
        MonoObject* result = Invoke(name);
        // The bool comes back boxed and has to be unboxed; a null result reads as false.
        return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }
    // The probe returns the native address as a boxed long. Nothing checks that Record matches the
    // class the method creates, and the managed wrapper decides when the record dies, so the
    // pointer must not be used after the probe's Destroy.
    template <typename Record>
    Record* NewRecord(const char* name)
    {
        MonoObject* result = Invoke(name);
        return result != nullptr ? reinterpret_cast<Record*>(*static_cast<int64_t*>(mono_object_unbox(result))) : nullptr;
    }

    MonoClass* m_Probe = nullptr;
    // The arguments of the pause callback in call order: true for a pause, false for a resume.
    std::vector<bool> m_Pauses;
    ScreenManager m_Screen;
};

TEST(ADBindingTable, RegistersEveryExternOfBothClasses)
{
    ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
    std::set<std::string> registered = RegisteredInternalCallNames(GetADBannerViewInternalCalls());
    // A failed insert means that both tables register the same name.
    for (const std::string& name : RegisteredInternalCallNames(GetADInterstitialAdInternalCalls()))
        EXPECT_TRUE(registered.insert(name).second) << name;
    // Comparing whole sets catches both an extern without a registration and a registration
    // without an extern.
    EXPECT_EQ(registered, ExternMembersOf({"ADBannerView", "ADInterstitialAd"}));
}

// One banner lives through the whole test, so the order of the calls matters: later expectations
// contain the size, position and error state left by earlier ones.
TEST_F(ADScripts, ABannerCrossesItsIdentifiersSizesAndErrors)
{
    iPhoneADBannerView* record = NewRecord<iPhoneADBannerView>("NewBanner");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Run("Fresh"), "False False False False Manual 0 0,0 ADSizeIdentifier: True");
    // The unknown identifier 5 reads back as 0. Of the required 1, 7 and 2 the unknown 7 is
    // dropped, and assigning null leaves an empty array.
    EXPECT_EQ(Run("Identifiers"), "0 | ADSizeIdentifier: 1 2 | ADSizeIdentifier:");
    EXPECT_EQ(Run("AutoSize"), "True Landscape 480x32 at 3,4");
    // The native view must have been resized as well, not just the managed answer.
    EXPECT_EQ(record->GetView()->GetFrame().width, 480.0f);

    // The error has no reason, which has to reach the script as an empty string.
    record->GetView()->FailToReceiveAd(iad::Error{7, "No fill", std::nullopt});
    EXPECT_EQ(Run("Errors"), "7 'No fill' '' False") << "a new error object per read";
    record->GetView()->DeliverAd();
    // Delivery sets loaded and clears the earlier error, hence the final True. Size identifier 2
    // and position 3,4 are still those that AutoSize left.
    EXPECT_EQ(Run("Fresh"), "False True False True Manual 2 3,4 ADSizeIdentifier: True");

    // The handle is 0 after the first Destroy. The second one, Show and the setters then have no
    // effect, and the getters return defaults, so the position is 0,0 again and not 3,4.
    EXPECT_EQ(Run("Destroyed"), "0 False False False False Manual 0 0,0 ADSizeIdentifier: True");
    // A null variable is not the same as a destroyed wrapper: the call throws.
    EXPECT_EQ(Run("NullReceiver"), "NullReferenceException");
}

TEST_F(ADScripts, AnInterstitialPresentsOnceAndItsDestructionResumesThePlayer)
{
    iPhoneADInterstitialAd* record = NewRecord<iPhoneADInterstitialAd>("NewInterstitial");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Run("Interstitial"), "False False False True");
    EXPECT_FALSE(Flag("Present")) << "nothing loaded";
    EXPECT_TRUE(m_Pauses.empty());
    record->GetAd()->DeliverAd();
    // Both calls return true, but the second must not pause the player again, so the list below
    // holds a single true.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Flag("Present"));
    EXPECT_EQ(Run("Interstitial"), "True True False True");
    EXPECT_EQ(m_Pauses, std::vector<bool>{true});
    // Destroyed by the script while it shows: the unload will not come, so the player resumes.
    EXPECT_EQ(Run("DestroyInterstitial"), "0 False False False False True");
    EXPECT_EQ(m_Pauses, (std::vector<bool>{true, false}));
}

// Three abandoned banners are finalized, yet the live count stays 3 until the run loop has been
// drained, and then it is 0. Rotations are posted in between because the banners are still
// registered observers at that point.
TEST(ADFinalizer, ACollectedBannerIsDestroyedOnTheMainThread)
{
    // The live banner count is global, so exact counts need a process without banners from other
    // tests. The calling thread is made the main thread before any banner exists, and the screen
    // and application pointers are cleared before those locals are destroyed.
    EXPECT_IN_FRESH_PROCESS({
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        Thread::mainThreadId = CurrentThreadId();
        MonoClass* probe = ManagedFixture::CompileAndLoadClass("ADProbe", kADProbeSource, "", "ADProbe");
        ASSERT_NE(probe, nullptr);
        SimulatedApplication application;
        SetSharedApplication(&application);
        ScreenManager screen;
        SetScreenManager(&screen);

        int count = 3;
        void* args[] = {&count};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(probe, "Abandon", 1), nullptr, args, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_EQ(iad::GetLiveBannerViewCount(), count);
        mono_runtime_invoke(mono_class_get_method_from_name(probe, "Collect", 0), nullptr, nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        // The finalizer only posted the destructions; rotations still reach the observers here.
        EXPECT_EQ(iad::GetLiveBannerViewCount(), count);
        NotificationCenter::GetDefault().Post("kTovakViewWillRotate");
        NotificationCenter::GetDefault().Post("kTovakViewDidRotate");
        while (application.GetRunLoop().RunSlice())
        {
        }
        EXPECT_EQ(iad::GetLiveBannerViewCount(), 0);
        SetScreenManager(nullptr);
        SetSharedApplication(nullptr);
    });
}
} // namespace
