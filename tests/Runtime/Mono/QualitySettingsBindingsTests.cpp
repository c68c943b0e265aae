/*
 * Drives the managed QualitySettings class through its internal calls and checks what reaches the
 * engine: the current level, the stored preference, the texture limits, the graphics device and
 * requests for a new screen resolution. QualityWorld sets up the scripting world, a test screen, a
 * recording device and a registered settings manager, and the tests then set a value from the
 * managed side and read it back there or from the engine object. Manager table, device,
 * capabilities and preferences are shared by the whole process, so every test that touches them
 * runs in a fresh one. Set-up order matters, because the bindings work on whatever manager and
 * device are registered at the time of the call.
 */
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/UIKit/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/ExportGenerated/QualitySettingsBindings.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/RecordingGfxDevice.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace
{
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

// The key under which the chosen level is stored. The restart test also looks for this text
// literally in the saved file, so the two must change together.
const char* const kPreference = "TovakGraphicsQuality";

// Compares the registered names with the extern members the managed class declares, so an entry
// missing on either side fails here and not at the first call from a script.
TEST(QualitySettingsBindings, TableMatchesItsExterns)
{
    EXPECT_EQ(RegisteredInternalCallNames(GetQualitySettingsInternalCalls()), ExternMembersOf({"QualitySettings"}));
    // The fixed count catches an extern dropped from both lists at once, which the comparison
    // above would accept.
    EXPECT_EQ(GetQualitySettingsInternalCalls().size(), 35u);
}

// Builds the default table anew on each call and returns a copy, so changes made through a running
// world cannot affect the expected values. The index is not checked and must lie within the table,
// which has levels 0 to 5.
QualitySetting DefaultLevel(int index)
{
    std::vector<QualitySetting> levels;
    QualitySettings::BuildDefaultLevels(levels);
    return levels[static_cast<size_t>(index)];
}

// The scripting world with the default levels, a screen and a recording device.
struct QualityWorld : ManagedObjectTest::StaticClassWorld
{
    // Records whether a new resolution was asked for; the level test reads this through
    // HasRequest.
    TestScreen screen{480, 320, true};
    RecordingGfxDevice device;
    QualitySettings* quality = nullptr;

    QualityWorld() : StaticClassWorld("QualitySettings")
    {
        // Capabilities are global, so they are reset before the device and the settings come into
        // use.
        GetGraphicsCaps().Reset();
        SetGfxDevice(&device);
        // Removes any stored level, so that a value read later can only come from a call the test
        // made.
        PlayerPrefsDeleteKey(kPreference);
        quality = NewTestObject<QualitySettings>();
        quality->ResetDefaults();
        // Registered only after ResetDefaults has filled in the levels, so managed calls find a
        // complete manager.
        SetManagerInContext(kQualitySettings, quality);
    }
    // The device is a member and dies after this body, so the global pointer to it is cleared
    // first.
    ~QualityWorld() { SetGfxDevice(nullptr); }

    int Level() { return Call("GetQualityLevel()").Int(); }
    // Arguments are passed by address, as the Mono runtime expects for value types, so they must
    // live until the call returns.
    void Select(int index) { Call("SetQualityLevel(int)", {&index}); }
    void Select(int index, bool expensive)
    {
        // A managed bool argument is read through a pointer to MonoBoolean, so the C++ bool is
        // converted and not passed by its own address.
        MonoBoolean flag = expensive ? 1 : 0;
        Call("SetQualityLevel(int,bool)", {&index, &flag});
    }
    // Takes the full managed signature, such as IncreaseLevel(bool), because the overload without
    // the flag behaves differently.
    void Step(const char* member, bool expensive)
    {
        MonoBoolean flag = expensive ? 1 : 0;
        Call(member, {&flag});
    }
};

// Out-of-range levels are clamped to 0 to 5: selecting 10 stores 5 and selecting -4 gives 0, and
// stepping past either end stays put. The table of cases then covers each way of changing the
// level.
TEST(QualitySettingsBindings, LevelsClampWriteThePreferenceAndRequestOnlyExpensiveChanges)
{
    EXPECT_IN_FRESH_PROCESS({
        QualityWorld w;
        ASSERT_TRUE(w.world.Ready());

        MonoArray* names = w.Call("get_names()").Array();
        ASSERT_EQ(mono_array_length(names), 6u);
        std::vector<std::string> read;
        for (uintptr_t i = 0; i < 6; ++i)
            read.push_back(ScriptingStringToUTF8(mono_array_get(names, MonoString*, i)));
        EXPECT_EQ(read, (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));

        w.Select(10);
        EXPECT_EQ(w.Level(), 5);
        EXPECT_EQ(PlayerPrefsGetInt(kPreference, -1), 5);
        w.Call("IncreaseLevel()");
        EXPECT_EQ(w.Get<int>("currentLevel"), 5);
        w.Select(-4);
        EXPECT_EQ(w.Level(), 0);
        w.Call("DecreaseLevel()");
        EXPECT_EQ(w.Level(), 0);
        w.Call("IncreaseLevel()");
        EXPECT_EQ(w.Level(), 1);

        // The resolution is asked for again only with the flag and a change of anti-aliasing or
        // vertical sync.
        using Switch = void (*)(QualityWorld&, int);
        struct Case
        {
            // For the stepping members apply ignores the target, so to must be the neighbour of
            // from in that direction.
            int from, to;
            const char* how;
            Switch apply;
            // SetQualityLevel without a flag and currentLevel act as if the flag were true, while
            // IncreaseLevel and DecreaseLevel without one act as if it were false. Going from 0 to
            // 1 requests nothing even with the flag, as those levels share the relevant settings.
            bool requested;
        };
        const Case cases[] = {
            {3, 4, "flag true", [](QualityWorld& w, int to) { w.Select(to, true); },
             true},
            {3, 4, "flag false",
             [](QualityWorld& w, int to) { w.Select(to, false); }, false},
            {3, 4, "no flag", [](QualityWorld& w, int to) { w.Select(to); }, true},
            {3, 4, "currentLevel",
             [](QualityWorld& w, int to) { w.Set<int>("currentLevel", "TovakEngine.QualityLevel", to); }, true},
            {3, 4, "IncreaseLevel()", [](QualityWorld& w, int) { w.Call("IncreaseLevel()"); }, false},
            {3, 4, "IncreaseLevel(true)",
             [](QualityWorld& w, int) { w.Step("IncreaseLevel(bool)", true); }, true},
            {4, 3, "DecreaseLevel()", [](QualityWorld& w, int) { w.Call("DecreaseLevel()"); }, false},
            {4, 3, "DecreaseLevel(true)",
             [](QualityWorld& w, int) { w.Step("DecreaseLevel(bool)", true); }, true},
            {0, 1, "flag true, same settings",
             [](QualityWorld& w, int to) { w.Select(to, true); }, false},
        };
        for (const Case& c : cases)
        {
            // Puts the starting level in place without the expensive changes.
            w.quality->SetCurrentIndex(c.from, false);
            // Clears any request still pending, so HasRequest below reports only what this case
            // did.
            w.screen.ApplyRequest();
            c.apply(w, c.to);
            EXPECT_EQ(w.Level(), c.to) << c.how;
            EXPECT_EQ(w.screen.HasRequest(), c.requested) << c.from << " -> " << c.to << " by " << c.how;
        }

        // Setting the current level again writes the preference all the same.
        PlayerPrefsDeleteKey(kPreference);
        w.Set<int>("currentLevel", "TovakEngine.QualityLevel", w.Level());
        EXPECT_EQ(PlayerPrefsGetInt(kPreference, -1), w.Level());
    });
}

// Fields with fixed steps round down: 3 cascades become 2, 6 samples become 4 and 1 sample becomes
// 0. Fields with a plain range stop at its ends, so a LOD level of 12 becomes 7.
TEST(QualitySettingsBindings, FieldSettersClampAsTheirLevelFieldsDo)
{
    EXPECT_IN_FRESH_PROCESS({
        QualityWorld w;
        ASSERT_TRUE(w.world.Ready());
        struct Case
        {
            const char* property;
            // The managed parameter type that picks the setter; enum values are still passed as
            // plain ints.
            const char* type;
            // The light count is the one row that keeps its out-of-range value. It stands last so
            // that -2 is still there when the lodBias step after the loop brings it to 0.
            int value;
            int expected;
        };
        const Case cases[] = {
            {"shadowCascades", "int", 3, 2},          {"shadowCascades", "int", 0, 1},
            {"shadowCascades", "int", 9, 4},          {"antiAliasing", "int", 3, 2},
            {"antiAliasing", "int", 6, 4},            {"antiAliasing", "int", 16, 8},
            {"antiAliasing", "int", 1, 0},            {"vSyncCount", "int", 5, 2},
            {"blendWeights", "TovakEngine.BlendWeights", 3, 2},
            {"maximumLODLevel", "int", 12, 7},        {"shadowProjection", "TovakEngine.ShadowProjection", 4, 1},
            {"shadowProjection", "TovakEngine.ShadowProjection", -1, 0},
            {"pixelLightCount", "int", -2, -2},
        };
        for (const Case& c : cases)
        {
            w.Set<int>(c.property, c.type, c.value);
            EXPECT_EQ(w.Get<int>(c.property), c.expected) << c.property << " " << c.value;
        }
        // The consistency pass of a later change brings the light count into range.
        w.Set<float>("lodBias", "single", -1.0f);
        EXPECT_EQ(w.Get<float>("lodBias"), 0.0f);
        EXPECT_EQ(w.Get<int>("pixelLightCount"), 0);
        w.Set<float>("shadowDistance", "single", -10.0f);
        EXPECT_EQ(w.Get<float>("shadowDistance"), 0.0f);
        w.Set<MonoBoolean>("softVegetation", "bool", 0);
        EXPECT_EQ(w.Get<MonoBoolean>("softVegetation"), 0);
        EXPECT_FALSE(w.quality->GetCurrent().m_SoftVegetation);

        // The pixel light budget is one value for both classes.
        w.Set<int>("pixelLightCount", "int", -3);
        EXPECT_EQ(w.world.Call("TovakEngine.Light:get_pixelLightCount()", nullptr).Int(), -3);

        // Queued frames are the device's, clamped to -1..10.
        w.Set<int>("maxQueuedFrames", "int", 50);
        EXPECT_EQ(w.device.GetMaxBufferedFrames(), 10);
        EXPECT_EQ(w.Get<int>("maxQueuedFrames"), 10);
        w.Set<int>("maxQueuedFrames", "int", -7);
        EXPECT_EQ(w.device.GetMaxBufferedFrames(), -1);
    });
}

// The setters write limits held by Texture and not by the level, so a value such as 40 comes back
// unclamped and lasts only until a level is applied. The expected values after Select(0) come from
// the default table, so they follow any change to it.
TEST(QualitySettingsBindings, TextureLimitsAreEngineWideUntilTheNextApply)
{
    EXPECT_IN_FRESH_PROCESS({
        QualityWorld w;
        ASSERT_TRUE(w.world.Ready());
        w.Set<int>("masterTextureLimit", "int", 2);
        EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
        EXPECT_EQ(w.Get<int>("masterTextureLimit"), 2);
        w.Set<int>("masterTextureLimit", "int", 40);
        EXPECT_EQ(w.Get<int>("masterTextureLimit"), 40);
        w.Set<int>("anisotropicFiltering", "TovakEngine.AnisotropicFiltering", 2);
        EXPECT_EQ(Texture::GetAnisoLimit(), 2);

        w.Select(0);
        EXPECT_EQ(w.Get<int>("masterTextureLimit"), DefaultLevel(0).m_TextureQuality);
        EXPECT_EQ(w.Get<int>("anisotropicFiltering"), DefaultLevel(0).m_AnisotropicTextures);
    });
}

// The desired space stays 1 throughout, while the active one is 0 until the device reports linear
// support. Only the capability changes between the two reads, so the active space must be worked
// out on each call.
TEST(QualitySettingsBindings, ColourSpacesAsBuiltAndAsValidated)
{
    EXPECT_IN_FRESH_PROCESS({
        QualityWorld w;
        ASSERT_TRUE(w.world.Ready());
        PlayerSettings* player = NewTestObject<PlayerSettings>();
        SetManagerInContext(kPlayerSettings, player);
        player->SetDesiredColorSpace(1);
        GetGraphicsCaps().hasLinearColorSpace = false;
        EXPECT_EQ(w.Get<int>("desiredColorSpace"), 1);
        EXPECT_EQ(w.Get<int>("activeColorSpace"), 0);
        GetGraphicsCaps().hasLinearColorSpace = true;
        EXPECT_EQ(w.Get<int>("activeColorSpace"), 1);
    });
}

// The path is set before the world exists, so both the constructor's delete and the chosen level
// go to this file. The save must come before the file is read, and the line holds a type letter,
// the key, a tab and the value. AfterLoad has to restore level 1 over the defaults that
// ResetDefaults put there.
TEST(QualitySettingsBindings, TheChosenLevelSurvivesARestartOfThePreferences)
{
    EXPECT_IN_FRESH_PROCESS({
        TestTempFolder folder;
        const std::string path = folder.Join("prefs");
        SetStandardUserDefaultsPath(path);
        {
            QualityWorld w;
            ASSERT_TRUE(w.world.Ready());
            w.Select(1);
            PlayerPrefsSave();
        }
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_NE(text.str().find("i TovakGraphicsQuality\t1"), std::string::npos) << text.str();

        // A fresh store on the same file, and a manager loaded with "Good" stored.
        SetStandardUserDefaultsPath(path);
        QualitySettings* loaded = NewTestObject<QualitySettings>();
        loaded->ResetDefaults();
        loaded->AfterLoad(0);
        EXPECT_EQ(loaded->GetCurrentIndex(), 1);
        SetStandardUserDefaultsPath("");
    });
}
} // namespace
